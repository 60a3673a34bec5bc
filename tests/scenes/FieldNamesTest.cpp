// SPDX-License-Identifier: Apache-2.0
// The automation reads every component field by the name the product gives it, also fields whose
// objects are not components themselves (a canvas group, an audio source, the video player).

#include <gtest/gtest.h>

#include <string>

#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

// Reads a long list of field paths through the automation of one headless app, then checks the
// values behind some of them. The first part hands each path to app.Read and asks only that it
// does not throw, so it proves that the name resolves and says nothing about the value. The second
// part gives app.Holds a whole comparison as text and expects it to be true. The test sends no
// input and runs no script in between, so the expected values are those the app has after its
// start.
TEST(FieldNames, EveryNamedFieldResolvesUnderItsOwnName) {
    HeadlessApp app;
    // A path is a component name followed by fields, with a dot for each step into an object and
    // [n] for an element counted from zero. The spelling must match exactly, including forms such
    // as isDownloaed, souncCardData and updateSentivity, and case matters: StarContainer and
    // starContainer are both listed for the deck. Renaming a field therefore means changing its
    // path here as well.
    const char* paths[] = {
        // The deck and its cells.
        "SoundCardDeck.buttonFlip",
        "SoundCardDeck.buttonPlay",
        "SoundCardDeck.buttonPause",
        "SoundCardDeck.buttonSing",
        "SoundCardDeck.buttonSlideLeft",
        "SoundCardDeck.buttonSlideRight",
        "SoundCardDeck.backgroundImage",
        "SoundCardDeck.list[0]",
        "SoundCardDeck.AdjustVideo",
        "SoundCardDeck.currentIndex",
        "SoundCardDeck.wordText",
        "SoundCardDeck.StarContainer",
        "SoundCardDeck.buttonHome",
        "SoundCardDeck.currentSoundCard",
        "SoundCardDeck.canDrag",
        "SoundCardDeck.scroller",
        "SoundCardDeck.cellViewTemplate.identifier",
        "SoundCardDeck.micInput",
        "SoundCardDeck.visualizer",
        "SoundCardDeck.isPause",
        "SoundCardDeck.Bgm.volume",
        "SoundCardDeck.starContainer",
        "SoundCardDeck.micManager",
        "SoundCardDeck.TopPanel",
        "SoundCardDeck.packSelector",
        "SoundCardDeck.handGuide",
        "SoundCardDeck.particleEffect",
        "SoundCardDeck.guideTimer",
        "SoundCardDeck.isDocked",
        "SoundCardDeck.isSing",
        "SoundCardDeck.popup",
        "SoundCardDeck.applicationManager",
        "SoundCardDeck.obj_optionbtnEnable",
        "SoundCardDeck.obj_optionbtnDisable",
        "Deck.card[0].image",
        "Deck.card[0].index",
        "Deck.card[0].deck",
        "Deck.card[0].parentScrollRect",
        "Deck.card[0].model.isFront",
        "Deck.card[0].isDock",
        "Deck.card[0].isTryDock",
        "Deck.card[0].scoreStar",
        "Deck.card[0].starBack",
        "Deck.card[0].scoreLabel",
        "HandGuide.image.alpha",
        "HandGuide.step",
        // The video controller and the download dialog.
        "AdjustVideo.videoPlayer.isPlaying",
        "AdjustVideo.deck",
        "AdjustVideo.movieCanvasGroup.alpha",
        "AdjustVideo.slider",
        "AdjustVideo.beginTime",
        "AdjustVideo.scoreManager",
        "AdjustVideo.loadingIndicator",
        "AdjustVideo.progressText",
        "AdjustVideo.movieImage",
        "AdjustVideo.isDownloaed",
        "AdjustVideo.isDownloadStarted",
        "AdjustVideo.bytesTransferred",
        "AdjustVideo.totalByteCount",
        "AdjustVideo.errMsg",
        "AdjustVideo.popup",
        "DownloadPopup.imageCar",
        "DownloadPopup.textPercent",
        "DownloadPopup.textInfo",
        "DownloadPopup.localPath",
        "DownloadPopup.destPath",
        "DownloadPopup.isDownloadCompleted",
        // The dialog, the loading dots, the packs, the manager and the registries.
        "Popup.type",
        "Popup.Title",
        "Popup.Description",
        "Popup.ButtonGroupYesNo",
        "Popup.ButtonGroupOK",
        "Popup.extra",
        "Popup.externExtra",
        "Popup.isUpdatePopup",
        "LoadingDots.repeatTime",
        "LoadingDots.bounceTime",
        "LoadingDots.bounceHeight",
        "LoadingDots.dots[0]",
        "PackSelector.scroller",
        "PackSelector.cellViewTemplate.identifier",
        "PackSelector.buttonStart",
        "PackSelector.deck",
        "PackSelector.list[0]",
        "PackSelector.currentPack",
        "PackSelector.backgroundImage",
        "PackSelector.currentIndex",
        "PackSelector.applicationManager",
        "PackSelector.currentPack.selector",
        "PackSelector.currentPack.parentScrollRect",
        "PackSelector.currentPack.model",
        "PackSelector.currentPack.image",
        "SoundCardApplicationManager.souncCardData.m_Items[0].word",
        "SoundCardApplicationManager.soundCardDeck",
        "SoundCardApplicationManager.packSelector",
        "SoundCardApplicationManager.videoLocal",
        "SoundCardApplicationManager.videoYoutube",
        "SoundCardApplicationManager.downloadPopup",
        "SoundCardApplicationManager.popup",
        "SoundCardApplicationManager.errMsg",
        "AtlasManager.Instance",
        "AtlasManager.dictAtlas[0]",
        "AudioManager.Instance",
        "AudioManager.dictionaryAudios[0]",
        "AudioManager.EffectsSource.volume",
        "AudioManager.MusicSource.isPlaying",
        // The sing-along.
        "MicInput._AudioSource.isPlaying",
        "MicManager.micImage",
        "MicManager.rootCanvas.alpha",
        "VisualizerScript.minHeight",
        "VisualizerScript.maxHeight",
        "VisualizerScript.updateSentivity",
        "VisualizerScript.visualizerColor[0]",
        "VisualizerScript.visualizerSimples",
        "VisualizerScript.candleCount",
        "VisualizerScript.candleWidth",
        "VisualizerScript.candlePadding",
        "VisualizerScript.audioSource.isPlaying",
        "VisualizerScript.canvas.sortingOrder",
        "VisualizerScript.candles[0]",
        "Star.micInput",
        "Star.image",
        "Star.isSing",
        "Star.lightingImage",
        "StarContainer.rootCanvas.blocksRaycasts",
        "StarContainer.background",
        "ScoreManager.effectImage",
        "ScoreManager.scoreStar",
        "ScoreManager.scoreLabel",
        "ScoreManager.score",
        "ScoreManager.rootGroup.alpha",
    };
    for (const char* path : paths) {
        // The macro below prints only the expression app.Read(path), so the trace is what tells
        // which path failed.
        SCOPED_TRACE(path);
        // A throw is recorded as a failure and the loop goes on, so one run lists all the paths
        // that do not resolve.
        EXPECT_NO_THROW(app.Read(path));
    }
    // The views read the live objects; the older read-outs stay.
    EXPECT_TRUE(app.Holds("AdjustVideo.movieCanvasGroup.alpha == 0"));
    // The flat name for the value just read through movieCanvasGroup. Both are expected to be 0,
    // so the two ways of reading it must agree.
    EXPECT_TRUE(app.Holds("AdjustVideo.movieAlpha == 0"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.Bgm.isPlaying == true"));
    // The same kind of pair for the music: Bgm.isPlaying goes through the audio source, BgmPlaying
    // is the flat name, and both must be true.
    EXPECT_TRUE(app.Holds("SoundCardDeck.BgmPlaying == true"));
    // The escaped quotes belong to the expression, because text values are compared with a quoted
    // literal while numbers and booleans stand bare.
    EXPECT_TRUE(app.Holds("SoundCardDeck.cellViewTemplate.identifier == \"SoundCard\""));
    // An atlas entry reads as its name, so it can be compared with text although it is picked by
    // position.
    EXPECT_TRUE(app.Holds("AtlasManager.dictAtlas[0] == \"Cards\""));
    EXPECT_TRUE(app.Holds("SoundCardApplicationManager.souncCardData.m_Items[1].word == \"Dog\""));
    // Index and card number differ by one here: element 1 is the second item, and its no is 2.
    EXPECT_TRUE(app.Holds("SoundCardApplicationManager.souncCardData.m_Items[1].no == 2"));
    EXPECT_TRUE(app.Holds("AdjustVideo.videoPlayer.url == \"\""));
    EXPECT_TRUE(app.Holds("VisualizerScript.canvas.scaleFactor == 1"));
    // A colour reads as one text with its four components joined by commas, alpha last, without
    // spaces or trailing zeros. The comparison is with that text, so "1.0,0.75,0.2,1" would not be
    // the same value.
    EXPECT_TRUE(app.Holds("VisualizerScript.visualizerColor[1] == \"1,0.75,0.2,1\""));
    // The length of the list has a name of its own, the field name with Count added. With four
    // colours the valid indexes are 0 to 3.
    EXPECT_TRUE(app.Holds("VisualizerScript.visualizerColorCount == 4"));
    EXPECT_TRUE(app.Holds("StarContainer.rootCanvas.blocksRaycasts == false"));
    // This source is silent while the deck's Bgm above is playing, so the two paths cannot both be
    // reading the same audio source.
    EXPECT_TRUE(app.Holds("MicInput._AudioSource.isPlaying == false"));
}

}  // namespace
}  // namespace sc::test
