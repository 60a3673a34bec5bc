// SPDX-License-Identifier: Apache-2.0
// The premium download run and its dialog: items one after another with the count line and the
// percentage, failures shown in the info line, completion with 100%, the archive step and the
// close 1.5 s later; stopping a run with the close control; an empty catalogue and a second
// request while a run is going.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "adapters/curl/CurlStorage.h"
#include "engine/widgets/UIElement.h"
#include "features/catalogue/SoundCardData.h"
#include "features/shell/SoundCardApplicationManager.h"
#include "features/video/DownloadPopup.h"
#include "features/video/VideoTestRig.h"
#include "support/HttpFaultServer.h"
#include "support/NginxServer.h"

namespace sc {
namespace {

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// expected text also covers existence. Binary mode keeps the bytes exactly as stored.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Manager and dialog point at each other, as they do in the scene: the manager drives the dialog,
// and the close control reaches the run through the dialog. Most tests use the rig's fake storage,
// where a test decides when each request reports, and then advance frames by hand. The last
// storage tests replace it with the real client.
class PremiumDownloadTest : public testing::Test {
protected:
    PremiumDownloadTest() {
        Node& app = rig.runtime.CreateRoot("App");
        manager = &app.AddComponent<SoundCardApplicationManager>(rig.context);
        // The manager holds a pointer to the fixture's catalogue, so items added later by a test
        // are seen by the next run. They have to be added before DownloadPremium is called.
        manager->souncCardData = &catalogue;

        Node& canvas = rig.runtime.CreateRoot("Canvas");
        canvas.AddCanvas();
        Node& premium = canvas.CreateChild("PremiumPopup");
        premium.AddComponent<UIElement>("PremiumPopup");
        Node& dialog = canvas.CreateChild("DownloadPopup");
        // Starts hidden, so a test that finds the dialog visible after DownloadPremium knows that
        // the call opened it.
        dialog.AddComponent<UIElement>("DownloadPopup", "Uncategorized", /*startVisible=*/false);
        popup = &dialog.AddComponent<DownloadPopup>(rig.context);
        popup->imageCar = &dialog.CreateChild("car");
        popup->imageCar->AddImage();
        // The height of 25 is deliberately not zero: a move that should change only x would show
        // up if it reset y.
        popup->imageCar->SetLocalPosition({0, 25, 3});
        popup->textPercent = &dialog.CreateChild("percent");
        popup->textPercent->AddText();
        popup->textInfo = &dialog.CreateChild("info");
        popup->textInfo->AddText();
        popup->buttonClose = &dialog.CreateChild("close");
        popup->buttonClose->AddButton();
        popup->applicationManager = manager;
        manager->downloadPopup = popup;
        rig.Frames(1);
    }

    // Item numbers start at 1 and give the stored names, so item 2 with the prefix "p1" becomes
    // p1video_02.mp4. The call appends; a test that runs several catalogues must clear m_Items
    // first.
    void AddItems(int count) {
        for (int i = 1; i <= count; ++i)
            catalogue.m_Items.push_back({i, 1, i, "", "", "word", "p1"});
    }
    std::string Info() const { return popup->textInfo->text->GetText(); }
    std::string Percent() const { return popup->textPercent->text->GetText(); }
    float CarX() const { return popup->imageCar->LocalPosition().x; }
    bool Visible(const char* name) { return rig.runtime.UI().IsVisible(name); }

    test::VideoTestRig rig;
    SoundCardData catalogue;
    SoundCardApplicationManager* manager = nullptr;
    DownloadPopup* popup = nullptr;
};

TEST_F(PremiumDownloadTest, ThreeItemsRunOneAfterAnotherAndTheDialogClosesAfterCompletion) {
    AddItems(3);
    // A file already present is fetched again and replaced.
    { std::ofstream(rig.DataPath("p1video_02.mp4")) << "old"; }

    // The first item is requested inside this call, before any frame has run; the first pass of
    // the loop below relies on that.
    manager->DownloadPremium();
    EXPECT_TRUE(Visible("DownloadPopup"));
    EXPECT_EQ(rig.bucketsAsked, std::vector<std::string>{test::kRigBucket});

    struct Step {
        const char* info;
        const char* percent;
        float carX;
    };
    // The percentage counts finished items, not bytes, and is cut rather than rounded: 2 of 3 is
    // 66.67 and shows as "66%". The car's x is fraction * 364 - 182, so it goes from -182 through
    // about -60.67 and 60.67 to 182 at completion.
    const Step steps[] = {{"Downloading... 1/3", "0%", -182.0f},
                          {"Downloading... 2/3", "33%", 1.0f / 3.0f * 364.0f - 182.0f},
                          {"Downloading... 3/3", "66%", 2.0f / 3.0f * 364.0f - 182.0f}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // This has to be an ASSERT, because the At(i) below needs the entry to exist.
        ASSERT_EQ(rig.storage->Count(), i + 1)
            << "the next item starts only after the previous one";
        const test::FakeDownload& d = rig.storage->At(i);
        const std::string file = "p1video_0" + std::to_string(i + 1) + ".mp4";
        EXPECT_EQ(d.objectPath, "premiums/" + file);
        EXPECT_EQ(d.destination, "file://" + rig.dataDir.Path().string() + "/" + file);
        EXPECT_EQ(Info(), steps[i].info);
        EXPECT_EQ(Percent(), steps[i].percent);
        EXPECT_FLOAT_EQ(CarX(), steps[i].carX);
        EXPECT_FLOAT_EQ(popup->imageCar->LocalPosition().y, 25);
        // Frames alone must not move the run on: with the current item still unreported, no
        // further request may appear.
        rig.Frames(2);
        EXPECT_EQ(rig.storage->Count(), i + 1);

        // Byte progress reaches the manager's fields during the call itself, with no frame in
        // between.
        rig.storage->At(i).Progress(40, 100);
        EXPECT_TRUE(manager->isDownloadStarted);
        EXPECT_EQ(manager->bytesTransferred, 40);
        EXPECT_EQ(manager->totalByteCount, 100);
        // A success takes effect at the next frame, and that same frame requests the following
        // item. One frame is therefore enough before the next pass expects i + 2 requests.
        rig.storage->At(i).Succeed("new");
        rig.Frames(1);
    }
    EXPECT_EQ(ReadFile(rig.DataPath("p1video_02.mp4")), "new");
    EXPECT_EQ(Info(), "Download Completed!");
    EXPECT_EQ(Percent(), "100%");
    EXPECT_FLOAT_EQ(CarX(), 182);
    // The flag asks for the completion step and is already cleared again by the frame that carried
    // it out, so the step runs once.
    EXPECT_FALSE(popup->isDownloadCompleted);
    EXPECT_FALSE(manager->IsPremiumRunning());
    // The scene sets no archive: the extraction step fails, is logged, and changes nothing else.
    EXPECT_TRUE(log::HistoryContains("not extracted"));

    // The checks at 85 and 95 frames bracket the 90 with five frames to spare on each side, so a
    // small shift in frame timing does not break the test.
    rig.Frames(85);  // 1.5 s is 90 frames after the completing frame
    EXPECT_TRUE(Visible("DownloadPopup"));
    EXPECT_TRUE(Visible("PremiumPopup"));
    rig.Frames(10);
    EXPECT_FALSE(Visible("DownloadPopup"));
    EXPECT_FALSE(Visible("PremiumPopup"));
    EXPECT_EQ(rig.storage->Count(), 3u);
}

TEST_F(PremiumDownloadTest, AFailingMiddleItemShowsItsErrorUntilTheNextItemStarts) {
    AddItems(3);
    manager->DownloadPremium();
    rig.storage->At(0).Succeed();
    rig.Frames(1);
    // The outer text is the generic one; the dialog is expected to show the message of the storage
    // error inside it.
    rig.storage->At(1).Fail("One or more errors occurred.",
                            test::StorageErrorOf("Object does not exist"));
    rig.Frames(1);
    // A failure takes one frame longer than a success: this frame shows the error and requests
    // nothing, and the next one starts item 3. Without that gap the count line would replace the
    // error before it was ever drawn.
    EXPECT_EQ(Info(), "Object does not exist");
    EXPECT_EQ(manager->errMsg, "Object does not exist");
    EXPECT_EQ(rig.storage->Count(), 2u);

    rig.Frames(1);
    ASSERT_EQ(rig.storage->Count(), 3u);
    EXPECT_EQ(Info(), "Downloading... 3/3");
    rig.Frames(3);
    EXPECT_EQ(Info(), "Downloading... 3/3") << "the error must not come back over the count line";

    rig.storage->At(2).Succeed();
    rig.Frames(1);
    EXPECT_EQ(Info(), "Download Completed!");
    rig.Seconds(1.6);
    EXPECT_FALSE(Visible("DownloadPopup"));
}

// A failure of the last item ends the run without completing it. With one of two items finished
// the percentage stays at 50%, and the closing delay never begins.
TEST_F(PremiumDownloadTest, AFailingLastItemLeavesTheDialogOpenWithItsErrorText) {
    struct Case {
        const char* name;
        void (*fail)(test::FakeDownload&);
        const char* shown;
    };
    // The cases fix which text wins: the message of an inner storage error first, otherwise the
    // outer message, and a fixed text when a cancellation carries no error.
    const Case cases[] = {
        {"storage error",
         [](test::FakeDownload& d) { d.Fail("aggregate", test::StorageErrorOf("Quota exceeded")); },
         "Quota exceeded"},
        {"other inner error",
         [](test::FakeDownload& d) {
             // Only the message is set, so this inner error does not count as a storage error:
             // "Connection reset" is shown and "socket closed" is not.
             StorageInnerError io;
             io.message = "socket closed";
             d.Fail("Connection reset", io);
         },
         "Connection reset"},
        {"cancelled", [](test::FakeDownload& d) { d.Cancel(); }, "Download error."},
        {"cancelled with error",
         [](test::FakeDownload& d) {
             d.Cancel(StorageAggregateError{"Timed out", {}});
         },
         "Timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue.m_Items.clear();
        AddItems(2);
        // The fake storage keeps its requests across the cases, so each case finds its own two by
        // offset: 0 and 1, then 2 and 3, and so on.
        const size_t first = rig.storage->Count();
        manager->DownloadPremium();
        rig.storage->At(first).Succeed();
        rig.Frames(1);
        c.fail(rig.storage->At(first + 1));
        rig.Frames(1);
        EXPECT_EQ(Info(), c.shown);
        EXPECT_EQ(manager->errMsg, c.shown);
        EXPECT_FALSE(manager->IsPremiumRunning());
        // Twice the closing delay of 1.5 s, so a close wrongly scheduled by the failure would have
        // happened by now.
        rig.Seconds(3);
        EXPECT_EQ(Info(), c.shown);
        EXPECT_EQ(Percent(), "50%");
        EXPECT_TRUE(Visible("DownloadPopup"));
        EXPECT_EQ(rig.storage->Count(), first + 2);
    }
}

// The child always has a way out, also from a run that a slow network holds up: the close
// control is there all along; while the run goes it stops it, keeping what was stored.
TEST_F(PremiumDownloadTest, TheCloseControlIsAlwaysThereAndStopsARunThatIsGoing) {
    const auto closeShown = [this] { return popup->buttonClose->ActiveSelf(); };
    AddItems(3);
    manager->DownloadPremium();
    rig.Frames(2);
    EXPECT_TRUE(closeShown());
    rig.storage->At(0).Succeed("first");
    rig.Frames(2);
    ASSERT_EQ(rig.storage->Count(), 2u);
    rig.storage->At(1).Progress(10, 100);

    // Closing ends the run and hides both popups within the call. Only the item in progress is
    // asked to cancel; item 1 has already finished and its file stays.
    popup->OnClickClose();
    EXPECT_TRUE(rig.storage->At(1).cancelRequested);
    EXPECT_FALSE(rig.storage->At(0).cancelRequested);
    EXPECT_FALSE(manager->IsPremiumRunning());
    EXPECT_FALSE(Visible("DownloadPopup"));
    EXPECT_FALSE(Visible("PremiumPopup"));
    EXPECT_TRUE(log::HistoryContains("Premium download stopped"));
    // The given-up item reports afterwards; nothing more happens.
    rig.storage->At(1).Cancel();
    // In a live run a bare cancellation would show "Download error.". Here the run was already
    // given up, so its late report must leave both errMsg and the count line alone.
    rig.Seconds(2);
    EXPECT_EQ(rig.storage->Count(), 2u);
    EXPECT_EQ(manager->errMsg, "");
    EXPECT_EQ(Info(), "Downloading... 2/3");
    EXPECT_EQ(ReadFile(rig.DataPath("p1video_01.mp4")), "first");

    // A new run starts from the first item, and a completed run can be closed by hand during
    // its last moment; the new run after it is not closed by the old one's closing.
    rig.runtime.UI().Show("PremiumPopup");
    manager->DownloadPremium();
    ASSERT_EQ(rig.storage->Count(), 3u);
    EXPECT_EQ(Info(), "Downloading... 1/3");
    // Requests 0 and 1 belong to the stopped run, so the new run's three items are 2, 3 and 4.
    for (size_t i = 2; i < 5; ++i) {
        rig.storage->At(i).Succeed();
        rig.Frames(1);
    }
    EXPECT_EQ(Info(), "Download Completed!");
    EXPECT_TRUE(closeShown());
    popup->OnClickClose();
    // Started within the old run's 1.5 s closing delay. The 2 s that follow outlast that delay, so
    // a closing left over from the old run would hide the new dialog.
    manager->DownloadPremium();
    rig.Seconds(2);
    EXPECT_TRUE(Visible("DownloadPopup"));
    EXPECT_TRUE(manager->IsPremiumRunning());
}

// With no items nothing is requested and the completion step is never reached, so the info line
// stays empty and the dialog stays open.
TEST_F(PremiumDownloadTest, AnEmptyCatalogueShowsTheDialogAndNeverCompletes) {
    manager->DownloadPremium();
    rig.Seconds(3);
    EXPECT_TRUE(Visible("DownloadPopup"));
    EXPECT_EQ(rig.storage->Count(), 0u);
    EXPECT_EQ(Info(), "");
    EXPECT_FALSE(log::HistoryContains("not extracted"));
}

TEST_F(PremiumDownloadTest, ASecondRequestWhileARunIsGoingIsRefused) {
    AddItems(2);
    manager->DownloadPremium();
    rig.Frames(1);
    manager->DownloadPremium();
    EXPECT_TRUE(log::HistoryContains("Premium download already running"));
    // The refused call leaves the current run untouched: still one request and the same count
    // line.
    EXPECT_EQ(rig.storage->Count(), 1u);
    EXPECT_EQ(Info(), "Downloading... 1/2");

    rig.storage->At(0).Succeed();
    rig.Frames(1);
    rig.storage->At(1).Succeed();
    rig.Frames(1);
    EXPECT_EQ(Info(), "Download Completed!");

    // Once the run has ended a new one starts from the first item.
    manager->DownloadPremium();
    // Two requests from the first run plus the first of the new one, made while the completed
    // dialog is still waiting to close.
    EXPECT_EQ(rig.storage->Count(), 3u);
    EXPECT_EQ(Info(), "Downloading... 1/2");
}

// The archive step at completion: the folder is made and the archive extracted into it; a
// failure is logged and the dialog completes anyway.
TEST_F(PremiumDownloadTest, CompletionExtractsTheArchiveAndSurvivesItsFailure) {
    // No run takes place here. Raising isDownloadCompleted by hand is enough for the next frame to
    // perform the completion step, which isolates the archive handling from the downloads.
    rig.runtime.UI().Show("DownloadPopup");
    popup->localPath = rig.DataPath("extra.zip");
    // The test creates neither "extra" nor "clips", so the step has to make both levels.
    popup->destPath = rig.DataPath("extra/clips");
    popup->isDownloadCompleted = true;
    rig.Frames(1);
    EXPECT_TRUE(std::filesystem::is_directory(popup->destPath));
    ASSERT_EQ(rig.archive.calls.size(), 1u);
    EXPECT_EQ(rig.archive.calls[0].first, popup->localPath);
    EXPECT_EQ(rig.archive.calls[0].second, popup->destPath);
    EXPECT_EQ(Info(), "Download Completed!");

    // Makes the fake archive fail with this text. The flag must be raised again, since the first
    // completion cleared it.
    rig.archive.failWith = "entry escapes the destination";
    popup->isDownloadCompleted = true;
    rig.Frames(1);
    EXPECT_TRUE(log::HistoryContains("entry escapes the destination"));
    EXPECT_EQ(Info(), "Download Completed!");
    EXPECT_EQ(Percent(), "100%");
}

// The run with the real storage client against nginx: a clip the last run stored is not fetched
// again while its object is unchanged, and a changed object replaces it.
TEST_F(PremiumDownloadTest, AReRunOverAnUnchangedBucketTransfersNothingAndReplacesAChangedClip) {
    test::TempDir bucket("sc-premium-bucket");
    // Writes the object and then dates it back. The date has to be set after writing, because
    // writing would renew it.
    const auto put = [&](int number, const std::string& text, int hoursAgo) {
        const std::string path =
            bucket.Write("premiums/p1video_0" + std::to_string(number) + ".mp4",
                         text + std::string(64 * 1024, 'x'));
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
    };
    for (int i = 1; i <= 3; ++i) put(i, "clip " + std::to_string(i), i);
    test::NginxServer nginx(bucket.Path());
    CurlStorageOptions options;
    options.syncBeforeRename = false;
    const std::shared_ptr<IStorage> storage = CreateCurlStorage(nginx.BaseUrl(), options);
    // The manager was built before this line, so the replacement works because storage is asked
    // for when a run starts. Every bucket name gets the same client.
    rig.context.storageFor = [storage](const std::string&) { return storage; };
    AddItems(3);
    const auto run = [&] {
        manager->DownloadPremium();
        // The transfers take real time; the run goes on frame by frame meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The completed text of an earlier run cannot end this loop early, because DownloadPremium
        // puts the count line back before it returns.
        while (Info() != "Download Completed!" && std::chrono::steady_clock::now() < deadline) {
            rig.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(Info(), "Download Completed!");
        rig.Seconds(1.6);  // the dialog closes
    };
    // The server's record of a request may trail the response, so this polls for up to 5 s. It
    // returns whatever it found by then, which is why callers check the size before indexing.
    const auto premiumRequests = [&](size_t atLeast) {
        std::vector<test::NginxServer::Request> found;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The list is rebuilt on each round so that no request is counted twice. The comma
        // expression sleeps and yields true, and is reached only while requests are missing and
        // time remains.
        do {
            found.clear();
            for (const auto& r : nginx.Requests()) {
                if (r.path.starts_with("/premiums/")) found.push_back(r);
            }
        } while (found.size() < atLeast && std::chrono::steady_clock::now() < deadline &&
                 (std::this_thread::sleep_for(std::chrono::milliseconds(2)), true));
        return found;
    };

    run();
    // Compared again after the second run: an equal time shows that the file was left alone, not
    // rewritten with the same content.
    const auto stored = std::filesystem::last_write_time(rig.DataPath("p1video_01.mp4"));
    // Without this, messages from the first run could be included in the count of three below.
    log::ClearHistory();
    run();
    auto requests = premiumRequests(6);
    ASSERT_EQ(requests.size(), 6u);
    // Each run asks for its three clips in order, so requests 0 to 2 are the first run and 3 to 5
    // the second.
    for (size_t i = 3; i < 6; ++i) {
        EXPECT_EQ(requests[i].status, 304) << requests[i].path;
        EXPECT_EQ(requests[i].bodyBytes, 0);
    }
    EXPECT_EQ(log::HistoryCount("is current; kept"), 3u);
    EXPECT_EQ(std::filesystem::last_write_time(rig.DataPath("p1video_01.mp4")), stored);

    // The new clip 2 is dated 10 hours back while the old one was 2 hours old. A change must
    // therefore be noticed even when the object looks older than the one it replaces.
    put(2, "clip 2, new", 10);
    run();
    requests = premiumRequests(9);
    ASSERT_EQ(requests.size(), 9u);
    // Requests 6 to 8 are the third run; only the middle one, clip 2, is sent with a body.
    EXPECT_EQ(requests[6].status, 304);
    EXPECT_EQ(requests[7].status, 200);
    EXPECT_EQ(requests[8].status, 304);
    EXPECT_EQ(ReadFile(rig.DataPath("p1video_02.mp4")),
              "clip 2, new" + std::string(64 * 1024, 'x'));
}

// Stopped while the server stalls, with the real storage client: the transfer ends at once, the
// clip stored before it stays, and no further item is asked for.
TEST_F(PremiumDownloadTest, ARunStoppedDuringAStallEndsItsTransferAndKeepsWhatWasStored) {
    test::TempDir bucket("sc-premium-stall");
    for (int i = 1; i <= 3; ++i)
        bucket.Write("premiums/p1video_0" + std::to_string(i) + ".mp4",
                     std::string(64 * 1024, 'c'));
    HttpFaultServer server(bucket.Path());
    // Clip 2 delivers 16 of its 64 KiB and then hangs for 60 s, far longer than the 10 s that
    // framesUntil allows. A close that waited for the server would fail the test.
    server.SetFault("/premiums/p1video_02.mp4",
                    HttpFaultServer::StallAfter(16 * 1024, std::chrono::seconds(60)));
    CurlStorageOptions options;
    options.syncBeforeRename = false;
    // As long as the stall itself, so the client's own low speed limit does not end the transfer
    // before the close control does.
    options.lowSpeedTime = std::chrono::seconds(60);
    const std::shared_ptr<IStorage> storage = CreateCurlStorage(server.BaseUrl(), options);
    rig.context.storageFor = [storage](const std::string&) { return storage; };
    AddItems(3);
    manager->DownloadPremium();
    // The condition is evaluated once more at the end, so the result tells whether it was met, not
    // merely whether time was left.
    const auto framesUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            rig.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(framesUntil(
        [&] { return manager->bytesTransferred > 0 && Info() == "Downloading... 2/3"; }));

    popup->OnClickClose();
    EXPECT_TRUE(framesUntil([&] { return storage->PendingDownloads() == 0; }));
    // Gives a run that had wrongly survived the close time to request item 3.
    rig.Seconds(1);
    EXPECT_EQ(server.RequestCount("/premiums/p1video_03.mp4"), 0);
    EXPECT_TRUE(std::filesystem::exists(rig.DataPath("p1video_01.mp4")));
    // The 16 KiB already received must not appear under the clip's final name.
    EXPECT_FALSE(std::filesystem::exists(rig.DataPath("p1video_02.mp4")));
    EXPECT_FALSE(Visible("DownloadPopup"));
}

// Completion handlers called from the storage client's threads.
class PremiumDownloadHandOverTest : public PremiumDownloadTest {};

TEST_F(PremiumDownloadHandOverTest, ReportsFromWorkerThreadsReachTheDialogOnTheMainThread) {
    AddItems(3);
    manager->DownloadPremium();
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(rig.storage->Count(), i + 1);
        test::FakeDownload& d = rig.storage->At(i);
        // The worker holds a reference to the request and its own copy of i. It is joined within
        // the same pass, so it never outlives what it refers to.
        std::thread worker([&d, i] {
            d.Progress(5, 10);
            if (i == 1) {
                d.Fail("aggregate", test::StorageErrorOf("Object does not exist"));
            } else {
                d.Succeed();
            }
        });
        // The main thread keeps drawing frames while the worker reports.
        rig.Frames(1);
        worker.join();
        // After the join the report has certainly been made, whichever way it interleaved with the
        // frame above. Three frames cover the slower case, a failure, which needs one frame to
        // show the error and another to start the next item.
        rig.Frames(3);
    }
    EXPECT_EQ(Info(), "Download Completed!");
    // The failure of item 2 remains in errMsg although item 3 succeeded and the run completed.
    EXPECT_EQ(manager->errMsg, "Object does not exist");
    EXPECT_EQ(manager->totalByteCount, 10);
}

}  // namespace
}  // namespace sc
