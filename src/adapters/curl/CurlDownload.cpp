// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/CurlDownload.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "adapters/curl/CurlGlobal.h"
#include "adapters/curl/CurlHandles.h"
#include "adapters/curl/ObjectDigest.h"
#include "adapters/curl/PartialDownload.h"
#include "adapters/curl/ReplyHeaders.h"
#include "adapters/curl/StorageFailure.h"
#include "adapters/curl/StoredValidators.h"
#include "adapters/curl/UriPath.h"
#include "base/Log.h"

namespace sc {
namespace {

// Downloads one object to a file with libcurl, continuing a kept partial where it can, and fetches
// small documents into memory. Run makes up to two attempts, each with its own Transfer shared by
// the callbacks: OnHeader collects the reply's headers, OnBody has BeginBody choose between
// continuing and starting over, and OnProgress notices a stop or the deadline. Verify must pass
// before the partial is committed. Failures travel as StorageFailure and leave Run as a faulted
// completion. Both entry points reset the easy handle before setting options on it.
constexpr const char* kUserAgent = "SoundCards-Storage/1";

// What the curl callbacks of one request share.
struct Transfer {
    // These pointers are borrowed. Run fills them in before the transfer starts, and what they
    // point to outlives the attempt.
    const CurlTransferRequest* request = nullptr;
    PartialDownload* partial = nullptr;
    const ManifestEntry* manifestEntry = nullptr;
    CURL* easy = nullptr;
    const CurlStorageOptions* options = nullptr;
    const std::function<bool()>* shouldStop = nullptr;  // the pool stops, or every caller gave up
    TransferDeadline deadline;
    bool isHttp = true;
    int64_t offset = 0;  // where a ranged request asked to start
    bool sentRange = false;
    bool sentConditional = false;

    // From here on the fields describe the reply and what became of it; they start fresh with each
    // attempt.
    ReplyHeaders headers;
    bool bodyBegun = false;
    int64_t bodyBase = 0;                  // the object offset this response's body starts at
    int64_t expectedTotal = -1;            // the whole object's length; -1 while unknown
    int64_t received = 0;                  // body bytes of this response
    std::unique_ptr<ObjectDigest> digest;  // over the object from byte 0, as it arrives
    std::string md5;                       // published hashes (base64); "" when none
    std::string crc32c;
    bool restart = false;  // the reply cannot continue the partial: start over without a range
    std::string restartReason;
    std::optional<StorageFailure> failure;  // a check failed inside a callback
    int64_t reportedBytes = -1;
    int64_t reportedTotal = -1;
    bool stopped = false;       // `shouldStop` said so
    bool pastDeadline = false;  // the transfer took longer than its size allows

    Transfer(const CurlStorageOptions& options, const std::function<bool()>& shouldStop)
        : options(&options),
          shouldStop(&shouldStop),
          deadline(options.deadlineGrace, options.deadlineRate) {}
    // The answer sticks once it is true, so after the transfer `stopped` tells a stop from a
    // passed deadline, which curl reports with the same code. An empty function never stops
    // anything.
    bool Stopping() {
        if (!stopped && *shouldStop && (*shouldStop)()) stopped = true;
        return stopped;
    }
    // The bytes the deadline is measured by: what this reply should bring, or what it brought.
    int64_t DeadlineBytes() const {
        // Continuing a 1000-byte object at 400 gives 600. With no length known, a base of 0 and
        // 450 bytes received give 450, so the figure grows as data comes in.
        return expectedTotal >= 0 ? expectedTotal - bodyBase : bodyBase + received;
    }
};

void Report(Transfer& t, int64_t bytes, int64_t total) {
    // An unchanged pair is not sent twice; this also drops Run's closing report when the last
    // block already said the same.
    if (bytes == t.reportedBytes && total == t.reportedTotal) return;
    t.reportedBytes = bytes;
    t.reportedTotal = total;
    const auto listeners = t.request->listeners->Snapshot();
    for (const DownloadListener& listener : *listeners) {
        if (!listener.progress) continue;
        // Report runs inside a curl callback, and an exception must not unwind through curl's C
        // code. One failing handler does not keep the others from their report either.
        try {
            listener.progress(StorageProgress{bytes, total});
        } catch (const std::exception& e) {
            log::Warn("Download progress handler failed: {}", e.what());
        }
    }
}

std::string ReceivedText(int64_t received, int64_t total) {
    if (total >= 0) {
        return "received " + std::to_string(received) + " of " + std::to_string(total) + " bytes";
    }
    return "received " + std::to_string(received) + " bytes";
}

size_t OnHeader(char* buffer, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    t.headers.ReadLine(std::string_view(buffer, length));
    // Any other count would make curl abort the transfer.
    return length;
}

bool IsSuccess(const Transfer& t) {
    return !t.isHttp || (t.headers.status >= 200 && t.headers.status < 300);
}

// The hashes an object is checked with: the manifest's SHA-256 and whatever the server published.
unsigned DigestAlgorithms(const Transfer& t) {
    // Meaningful only after BeginBody has settled `md5` and `crc32c`. A result of 0 means there is
    // nothing to check against, and no digest is made.
    unsigned algorithms = 0;
    if (t.manifestEntry) algorithms |= ObjectDigest::kSha256;
    if (!t.md5.empty()) algorithms |= ObjectDigest::kMd5;
    if (!t.crc32c.empty()) algorithms |= ObjectDigest::kCrc32c;
    return algorithms;
}

// Decides, once the final response's headers are in, where its body goes. False stops the
// transfer (with `restart` or `failure` set).
bool BeginBody(Transfer& t) {
    // Later calls repeat the first decision, so OnBody can ask for every block and Run once more
    // after the transfer.
    if (t.bodyBegun) return !t.restart && !t.failure;
    t.bodyBegun = true;
    const CurlTransferRequest& request = *t.request;
    PartialDownload& partial = *t.partial;
    try {
        curl_off_t length = -1;
        // Stays negative when the server gives no length, as with a chunked reply.
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (t.isHttp && t.headers.status == 206) {
            const PartialRecord& record = *partial.Record();
            int64_t start = 0;
            int64_t total = -1;
            // The part is added at t.offset, so it must start exactly there: after asking for byte
            // 500 onwards, "bytes 400-999/1000" cannot be used.
            if (!t.sentRange || !ParseContentRange(t.headers.contentRange, start, total) ||
                start != t.offset) {
                t.restartReason =
                    "the server answered with another range (\"" + t.headers.contentRange + "\")";
            } else if (record.length >= 0 && total >= 0 && total != record.length) {
                // Compared only when both lengths are known; otherwise the ETag and the later
                // checks must show a change.
                t.restartReason = "the object's length changed";
            } else if (!record.etag.empty() && !t.headers.etag.empty() &&
                       t.headers.etag != record.etag) {
                // An ETag missing on either side is not taken as a change.
                t.restartReason = "the object's ETag changed";
            }
            if (!t.restartReason.empty()) {
                // False makes OnBody return 0 and curl end with a write error; Run looks at
                // `restart` before it looks at that code.
                t.restart = true;
                return false;
            }
            // The offset can lie one byte before the end of the kept data, when Run asked for the
            // last byte again.
            partial.ContinueAt(t.offset);
            t.bodyBase = t.offset;
            // The total in Content-Range is that of the whole object: "bytes 400-999/1000" gives
            // 1000, while this reply's Content-Length would be 600.
            t.expectedTotal = total >= 0 ? total : record.length;
            // Content-MD5 of a 206 covers the part only; Cloud Storage's hashes cover the object.
            t.md5 = !t.headers.googMd5.empty() ? t.headers.googMd5 : record.md5;
            // Falls back on the hash recorded with the first reply, so a 206 without hashes can
            // still be checked.
            t.crc32c = !t.headers.googCrc32c.empty() ? t.headers.googCrc32c : record.crc32c;
        } else {
            t.bodyBase = 0;
            t.expectedTotal = length >= 0 ? static_cast<int64_t>(length) : -1;
            // Here the body is the whole object, so a plain Content-MD5 can be used too.
            t.md5 = !t.headers.googMd5.empty() ? t.headers.googMd5 : t.headers.contentMd5;
            t.crc32c = t.headers.googCrc32c;
        }
        if (t.manifestEntry) {
            // Found before any byte of the body is stored. Where the server gives no length, the
            // manifest's size serves as the expected total.
            if (t.expectedTotal >= 0 && t.expectedTotal != t.manifestEntry->size) {
                t.failure = StorageFailure(StorageErrorKind::Damaged, storage_text::kDamaged,
                                           "the server gives " + std::to_string(t.expectedTotal) +
                                               " bytes, the bucket manifest " +
                                               std::to_string(t.manifestEntry->size));
                return false;
            }
            t.expectedTotal = t.manifestEntry->size;
        }
        if (!(t.isHttp && t.headers.status == 206)) {
            // Describes the new partial for a later run. `bucket` and `object` let that run see
            // whether the bytes belong to what it wants.
            PartialRecord record;
            record.object = request.objectPath;
            record.bucket = request.bucket;
            record.etag = t.headers.etag;
            record.lastModified = t.headers.lastModified;
            record.length = t.expectedTotal;
            record.md5 = t.md5;
            record.crc32c = t.crc32c;
            // Only a reply with a validator can be continued later.
            const bool resumable = t.isHttp && !record.IfRangeValue().empty();
            // Without a validator no record is kept, and with no record a later run asks for the
            // whole object.
            partial.StartOver(resumable ? std::optional<PartialRecord>(record) : std::nullopt);
            // Only a body from byte 0 can be hashed as it arrives; a continued one is hashed from
            // the disk in Verify.
            if (const unsigned algorithms = DigestAlgorithms(t); algorithms != 0)
                t.digest = std::make_unique<ObjectDigest>(algorithms);
        }
        // An unknown total is -1 and passes here; OnBody then applies the same limit to the bytes
        // as they come. The throw goes no further than the handler below.
        if (t.expectedTotal > t.options->maxObjectBytes) {
            throw StorageFailure(
                StorageErrorKind::TooLarge, storage_text::kTooLarge,
                std::string(t.manifestEntry ? "the bucket manifest lists " : "the server gives ") +
                    std::to_string(t.expectedTotal) + " bytes, more than the " +
                    std::to_string(t.options->maxObjectBytes) + " a clip may have");
        }
        // Only the bytes still to come need room: 600 when a 1000-byte object continues at 400. An
        // unknown length asks for 0.
        partial.EnsureSpaceFor(t.expectedTotal >= 0 ? t.expectedTotal - t.bodyBase : 0);
        return true;
    } catch (const StorageFailure& failure) {
        // Kept instead of thrown, because this may be running inside a curl callback; Run throws
        // it once curl has returned.
        t.failure = failure;
        return false;
    }
}

// Progress is reported as data is stored, so a report always counts bytes that are really in
// the file (those kept from before included), and nothing is reported while connecting or for
// an error reply (curl's fail-on-error keeps those bodies from coming here).
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Only an object's bytes are stored: not the body of a reply that carries none (a 3xx that
    // is not followed, a 304), which then ends on its status.
    if (!IsSuccess(t)) return length;
    // A short count makes curl stop with CURLE_WRITE_ERROR.
    if (!BeginBody(t)) return 0;
    // The place in the whole object where this block starts, bytes kept from an earlier run
    // included.
    const int64_t position = t.bodyBase + t.received;
    // With a total of 1000, a base of 400 and 590 received, a block of 20 would end at 1010 and is
    // refused before any of it is written.
    if (t.expectedTotal >= 0 && position + static_cast<int64_t>(length) > t.expectedTotal) {
        t.failure = StorageFailure(
            StorageErrorKind::Damaged, storage_text::kDamaged,
            "more than the " + std::to_string(t.expectedTotal) + " bytes the object should have");
        return 0;
    }
    // Matters only when the length is unknown, since BeginBody has already held a known total to
    // this limit.
    if (position + static_cast<int64_t>(length) > t.options->maxObjectBytes) {
        t.failure = StorageFailure(StorageErrorKind::TooLarge, storage_text::kTooLarge,
                                   "no length was given, and the body went on past the " +
                                       std::to_string(t.options->maxObjectBytes) +
                                       " bytes a clip may have");
        return 0;
    }
    if (!t.partial->Write(data, length)) return 0;  // the errno stays with the partial
    // Updated only after the write succeeded, so the digest covers exactly the stored bytes.
    if (t.digest) t.digest->Update(data, length);
    t.received += static_cast<int64_t>(length);
    // Listeners get 0, not -1, as the total while the length is unknown.
    Report(t, t.bodyBase + t.received, t.expectedTotal > 0 ? t.expectedTotal : 0);
    return length;
}

// Called at least once a second, also while nothing arrives: where a stop and the deadline are
// noticed.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    // A non-zero return ends the transfer as CURLE_ABORTED_BY_CALLBACK. The stop is asked first,
    // so `pastDeadline` is set only when nobody wanted to stop.
    if (t.Stopping()) return 1;
    if (t.deadline.Passed(t.DeadlineBytes())) {
        t.pastDeadline = true;
        return 1;
    }
    return 0;
}

// Runs the transfer on the worker's multi handle rather than curl_easy_perform, so that a stop
// can wake the wait at once instead of after curl's next progress tick.
CURLcode Perform(CURLM* multi, CURL* easy, const std::function<bool()>& stop) {
    // A failure of the multi interface has no CURLcode of its own, so CURLE_FAILED_INIT stands for
    // it throughout this function.
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            // The result is copied out here, because the message does not survive the removal of
            // the handle.
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result = message->data.result;
                done = true;
            }
        }
        if (done) break;
        if (running == 0) {  // ended without a result: not expected from curl, but never spin
            result = CURLE_FAILED_INIT;
            break;
        }
        // Asked on every round, so a wake-up of the poll below is acted on before the next wait.
        // The result is the one an abort from OnProgress gives, and Run treats both alike.
        if (stop()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Returns on network activity, on a wake-up from another thread, or after one second at
        // the latest.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Done on every way out of the loop once the handle was added. For an unfinished transfer this
    // ends it, and the easy handle can be added again for the next one.
    curl_multi_remove_handle(multi, easy);
    return result;
}

// The failure a curl result stands for.
StorageFailure Describe(CURLcode code, const Transfer& t, const char* errorBuffer) {
    // curl's own message is the more exact one; it is empty when curl had nothing to add to the
    // code.
    const std::string detail = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
    const int64_t received = t.partial->Size();
    const std::string progress = ReceivedText(received, t.expectedTotal);
    switch (code) {
        case CURLE_HTTP_RETURNED_ERROR: {
            long status = t.headers.status;
            // The header reader may have seen no status line, so curl is asked as well.
            if (status == 0) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            return StorageFailure(storage_text::KindForStatus(status),
                                  storage_text::ForStatus(status),
                                  "HTTP " + std::to_string(status) +
                                      (t.headers.reason.empty() ? "" : " " + t.headers.reason),
                                  static_cast<int>(status));
        }
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return StorageFailure(StorageErrorKind::Unreachable, storage_text::kUnreachable,
                                  "could not resolve the host (" + detail + ")");
        case CURLE_COULDNT_CONNECT: {
            // The system's error says why the connection failed; 0 means there is none, and curl's
            // text is used.
            long osError = 0;
            curl_easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &osError);
            return StorageFailure(
                StorageErrorKind::Unreachable, storage_text::kUnreachable,
                "could not connect: " + (osError != 0
                                             ? std::string(std::strerror(static_cast<int>(osError)))
                                             : detail));
        }
        case CURLE_OPERATION_TIMEDOUT:
            // curl gives one code for a connection that timed out and for a stalled transfer. No
            // status and no bytes mean that the host never answered; otherwise it answered and was
            // too slow.
            if (t.headers.status == 0 && t.received == 0) {
                return StorageFailure(StorageErrorKind::Unreachable, storage_text::kUnreachable,
                                      "timed out before any data (" + detail + ")");
            }
            return StorageFailure(StorageErrorKind::TooSlow, storage_text::kTooSlow,
                                  "slower than " + std::to_string(t.options->lowSpeedLimit) +
                                      " bytes a second for " +
                                      std::to_string(t.options->lowSpeedTime.count()) + " s, " +
                                      progress + " (" + detail + ")");
        case CURLE_ABORTED_BY_CALLBACK:
            // Run handles stops before it comes here, so an abort without a passed deadline has no
            // special meaning and ends as Other, below.
            if (!t.pastDeadline) break;
            return StorageFailure(
                StorageErrorKind::TooSlow, storage_text::kTooSlow,
                "not done within the " +
                    std::to_string(static_cast<int64_t>(t.deadline.SecondsFor(t.DeadlineBytes()))) +
                    " s its size allows, " + progress);
        // The connection broke part way. Run does not discard the partial for this kind, so the
        // next run may continue it.
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_BAD_CONTENT_ENCODING:
            return StorageFailure(StorageErrorKind::CutShort, storage_text::kCutShort,
                                  "transfer cut short, " + progress + " (" + detail + ")");
        case CURLE_WRITE_ERROR: {
            // Run has already dealt with `restart` and `failure`, the other cases in which OnBody
            // returns 0, so what remains is a failed write of the partial.
            const int error = t.partial->WriteErrno();
            // Asked before the errno: here the write stopped to keep the reserve free, not because
            // the system refused it.
            if (t.partial->OutOfReserve()) {
                return StorageFailure(StorageErrorKind::NoSpace, storage_text::kNoSpace,
                                      "stopped writing " + t.partial->PartialPath() +
                                          ": the device would keep less than " +
                                          std::to_string(t.options->minFreeBytes) +
                                          " bytes free, " + progress);
            }
            // EFBIG: the file system (or a process limit) allows no larger file.
            if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
                return StorageFailure(
                    StorageErrorKind::NoSpace, storage_text::kNoSpace,
                    "could not write " + t.partial->PartialPath() + ": " + std::strerror(error));
            }
            return StorageFailure(StorageErrorKind::WriteFailed, storage_text::kWriteFailed,
                                  "could not write " + t.partial->PartialPath() + ": " +
                                      (error != 0 ? std::strerror(error) : detail));
        }
        case CURLE_FILE_COULDNT_READ_FILE:
            return StorageFailure(StorageErrorKind::NotFound, storage_text::kNoSuchFile,
                                  "no such file (" + detail + ")");
        case CURLE_TOO_MANY_REDIRECTS:
            return StorageFailure(StorageErrorKind::Refused, storage_text::kTooManyRedirects,
                                  "too many redirects (" + detail + ")");
        case CURLE_UNSUPPORTED_PROTOCOL: {
            // The first request's protocol is always allowed: this is where a redirect went.
            char* target = nullptr;
            // The string belongs to the handle and must not be freed. It is redacted because a
            // redirect's address can carry secrets.
            curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &target);
            return StorageFailure(StorageErrorKind::UnsafeRedirect, storage_text::kUnsafeRedirect,
                                  "refused a redirect to " +
                                      (target ? RedactUrl(target) : std::string("another scheme")) +
                                      " (" + detail + ")");
        }
        // The kind is the same as for a host that cannot be reached, but the user gets a text of
        // its own.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            return StorageFailure(StorageErrorKind::Unreachable, storage_text::kInsecure,
                                  "TLS failure (" + detail + ")");
        default:
            break;
    }
    return StorageFailure(StorageErrorKind::Other, storage_text::kOther, detail);
}

// The checks a whole object passes before it is moved into place. Throws StorageFailure.
void Verify(Transfer& t, const CurlStorageOptions& options) {
    // Goes from cheap to costly: sizes, then hashes, then the caller's own check of the file. The
    // kind thrown matters to Run, which keeps the partial after CutShort and discards it after the
    // others.
    PartialDownload& partial = *t.partial;
    const int64_t size = partial.Size();
    // With an unknown total neither size comparison applies, and only the checks further down can
    // find a fault.
    if (t.expectedTotal >= 0 && size < t.expectedTotal) {
        throw StorageFailure(StorageErrorKind::CutShort, storage_text::kCutShort,
                             "the reply ended early, " + ReceivedText(size, t.expectedTotal));
    }
    if (t.expectedTotal >= 0 && size > t.expectedTotal) {
        throw StorageFailure(StorageErrorKind::Damaged, storage_text::kDamaged,
                             ReceivedText(size, t.expectedTotal));
    }
    if (size == 0) {
        throw StorageFailure(StorageErrorKind::NotAClip, storage_text::kNotAClip,
                             "the reply was empty");
    }
    const unsigned algorithms = DigestAlgorithms(t);
    if (algorithms != 0) {
        // A continued file is hashed whole from the disk; a fresh one was hashed as it came.
        std::unique_ptr<ObjectDigest> digest;
        // A digest is used once, so it is moved out. One begun at byte 0 already covers every
        // stored byte.
        if (t.digest && t.bodyBase == 0) {
            digest = std::move(t.digest);
        } else {
            digest = std::make_unique<ObjectDigest>(algorithms);
            // The earlier bytes came in another run, so the whole file is read again rather than
            // only the new part.
            if (!ObjectDigest::HashFile(partial.PartialPath(), *digest)) {
                throw StorageFailure(StorageErrorKind::WriteFailed, storage_text::kWriteFailed,
                                     "could not read " + partial.PartialPath() + " back");
            }
        }
        // Both sides are text in the form in which the hash was published, hex or base64, so a
        // plain comparison is enough.
        const auto check = [](const std::string& got, const std::string& want, const char* what) {
            if (got != want) {
                throw StorageFailure(StorageErrorKind::Damaged, storage_text::kDamaged,
                                     std::string(what) + " is " + got + ", expected " + want);
            }
        };
        // This bit is set only when there is a manifest entry, so the pointer is good here.
        if (algorithms & ObjectDigest::kSha256) {
            check(digest->Sha256Hex(), t.manifestEntry->sha256, "SHA-256 (bucket manifest)");
        }
        if (algorithms & ObjectDigest::kMd5) check(digest->Md5Base64(), t.md5, "MD5");
        if (algorithms & ObjectDigest::kCrc32c) check(digest->Crc32cBase64(), t.crc32c, "CRC32C");
    }
    if (options.verifyFile) {
        // An empty answer means that the file is accepted. The check sees the partial, so a
        // refused file never reaches the destination.
        const std::string reason = options.verifyFile(partial.PartialPath());
        if (!reason.empty()) {
            throw StorageFailure(StorageErrorKind::NotAClip, storage_text::kNotAClip, reason);
        }
    }
}

// The connect time-out, the stall limit and keep-alive, alike for objects and documents.
void SetConnectionOptions(CURL* easy, const CurlStorageOptions& options) {
    // The connect limit is in milliseconds, while the stall limit is a rate in bytes a second that
    // must be missed for whole seconds. Either ends as CURLE_OPERATION_TIMEDOUT.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedLimit);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.lowSpeedTime.count()));
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
}

// Makes the handle forget its options, and with them its pointers to local variables, on every way
// out of a scope. curl keeps open connections across a reset, so they can be used again.
struct ResetOnExit {
    CURL* easy;
    ~ResetOnExit() { curl_easy_reset(easy); }
};

// "/clip.mp4" gives "/" rather than an empty name, and "/a/clip.mp4" gives "/a".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

CurlDownload::CurlDownload(CURLM* multi, CURL* easy, const CurlStorageOptions& options,
                           const std::atomic<bool>& stopping)
    : multi(multi), easy(easy), options(options), stopping(stopping) {}

StorageCompletion CurlDownload::Canceled() {
    StorageCompletion completion;
    completion.isCanceled = true;
    return completion;
}

// Wraps a single error as an aggregate with one inner error, whose message the aggregate repeats.
StorageCompletion CurlDownload::Faulted(const StorageInnerError& error) {
    StorageCompletion completion;
    completion.isFaulted = true;
    StorageAggregateError aggregate;
    aggregate.message = error.message;
    aggregate.innerErrors.push_back(error);
    completion.exception = std::move(aggregate);
    return completion;
}

StorageCompletion CurlDownload::Run(const CurlTransferRequest& request,
                                    const BucketManifest* manifest,
                                    const std::function<bool()>& abandoned) {
    // A stop of the pool and a request nobody waits for any more end alike, as a cancelled
    // completion. `abandoned` may be empty.
    const std::function<bool()> shouldStop = [&] {
        return stopping.load() || (abandoned && abandoned());
    };
    if (shouldStop()) return Canceled();
    const std::string shownUrl =
        request.url.empty() ? "\"" + request.objectPath + "\"" : RedactUrl(request.url);
    // Lives outside the try block, so a StorageFailure can still report what was received. It adds
    // up both attempts.
    int64_t bytesReceived = 0;
    try {
        // An unusable bucket arrives as a reason within the request, so it surfaces as this
        // download's failure before anything is sent.
        if (!request.unusableBucket.empty()) {
            throw StorageFailure(StorageErrorKind::BadAddress, storage_text::kBadAddress,
                                 request.unusableBucket);
        }
        std::string destinationPath;
        try {
            destinationPath = FileUriToPath(request.destinationFileUri);
        } catch (const std::invalid_argument& e) {
            throw StorageFailure(StorageErrorKind::BadAddress, storage_text::kBadDestination,
                                 e.what());
        }
        const bool isHttp = request.scheme == BucketAddress::Scheme::Http;
        // Null when there is no manifest or it does not list the object; the checks then rest on
        // what the server publishes.
        const ManifestEntry* entry = manifest ? manifest->Find(request.objectPath) : nullptr;
        PartialDownload partial(destinationPath,
                                {.writeFault = options.writeFault,
                                 .writeBehind = options.syncBeforeRename && options.writeBehind,
                                 .minFreeBytes = options.minFreeBytes,
                                 .beforeRename = options.beforeRename});
        bool allowResume = isHttp;

        // The second round happens only after a restart, and then without a range. Every other
        // outcome returns or throws within the first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Transfer t(options, shouldStop);
            t.request = &request;
            t.partial = &partial;
            t.manifestEntry = entry;
            t.easy = easy;
            t.isHttp = isHttp;
            char errorBuffer[CURL_ERROR_SIZE] = {};
            std::string etagToMatch;

            // Every option is set again on every run, so nothing leaks from the handle's
            // previous transfer; the handle itself is kept for its connections.
            curl_easy_reset(easy);
            curl_slist* rawHeaders = nullptr;
            const std::optional<PartialRecord>& record = partial.Record();
            // The destination may have been used for another object or bucket before, so the
            // record must name exactly this one for its bytes to count.
            if (allowResume && record && record->object == request.objectPath &&
                record->bucket == request.bucket && partial.ExistingBytes() > 0) {
                t.offset = partial.ExistingBytes();
                // A whole partial that was never checked fetches its last byte again: that
                // still proves it is the same object.
                if (record->length > 0 && t.offset >= record->length) t.offset = record->length - 1;
                // With 1000 of 1000 bytes on disk the offset is 999 and a single byte is fetched.
                // For a one-byte object it is 0, and a plain request is made.
                if (t.offset > 0) {
                    t.sentRange = true;
                    // If-Range has the server send the part only while the validator still
                    // matches; otherwise it answers 200 with the whole object, and BeginBody
                    // starts the file over.
                    rawHeaders = curl_slist_append(rawHeaders,
                                                   ("If-Range: " + record->IfRangeValue()).c_str());
                }
            }
            if (!t.sentRange && isHttp && request.unlessCurrent) {
                // The validator must belong to the same object and bucket, and to the hash the
                // manifest lists now. A new hash in the manifest thus forces a download even where
                // the server's ETag has not changed.
                if (const auto stored =
                        StoredValidators::Find(FolderOf(destinationPath), NameOf(destinationPath));
                    stored && stored->object == request.objectPath &&
                    stored->bucket == request.bucket &&
                    (!entry || stored->sha256 == entry->sha256)) {
                    etagToMatch = stored->etag;
                    t.sentConditional = true;
                    rawHeaders =
                        curl_slist_append(rawHeaders, ("If-None-Match: " + etagToMatch).c_str());
                }
            }
            // Owns the list. `reset` is declared later and so destroyed first, which makes the
            // handle let go of the list before it is freed.
            const CurlHeaders headers(rawHeaders);
            const std::string range = std::to_string(t.offset) + "-";
            // The error buffer and the header list live in this scope, the handle beyond it:
            // it lets go of them when the attempt ends, after its results have been read.
            const ResetOnExit reset{easy};

            curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
            SetSharedTransferOptions(easy, request.url, errorBuffer, isHttp ? "http,https" : "file",
                                     options.maxRedirects, options.caBundlePath, kUserAgent);
            // A status of 400 or more ends as CURLE_HTTP_RETURNED_ERROR, and its body never
            // reaches OnBody.
            curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
            SetConnectionOptions(easy, options);
            curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, options.receiveBufferSize);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
            // Despite its name this must be 0, or curl would not call OnProgress.
            curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
            curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
            if (t.sentRange) curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
            if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());

            // Goes through t.Stopping, as OnProgress does, so `stopped` is set whichever of the
            // two notices first.
            const CURLcode code = Perform(multi, easy, [&t] { return t.Stopping(); });
            bytesReceived += t.received;

            // The same code with `stopped` unset means the deadline passed, which is a failure and
            // goes on to Describe.
            if (code == CURLE_ABORTED_BY_CALLBACK && t.stopped) {
                partial.KeepOrDiscard();
                return Canceled();
            }
            // 416 means the offset lies beyond the object as it is now, for example after it
            // shrank. The whole object can still be had, so this is a restart and not a failure.
            if (!t.restart && code == CURLE_HTTP_RETURNED_ERROR && t.headers.status == 416 &&
                t.sentRange) {
                t.restart = true;
                t.restartReason = "the server cannot continue at byte " + std::to_string(t.offset);
            }
            // Comes before any look at `code`, which holds only the write or HTTP error that the
            // restart itself caused. The next attempt sends no range.
            if (t.restart) {
                log::Info("Download of {} starts over: {}", shownUrl, t.restartReason);
                allowResume = false;
                continue;
            }
            // Also ahead of `code`, for the same reason: curl knows only that OnBody returned 0.
            // These bytes are wrong or too many, so they are not kept.
            if (t.failure) {
                partial.Discard();
                throw *t.failure;
            }
            if (code != CURLE_OK) {
                StorageFailure failure = Describe(code, t, errorBuffer);
                const StorageErrorKind kind = failure.Error().kind;
                // A partial of an object that is gone, or that filled the disk, helps no one.
                if (kind == StorageErrorKind::NotFound || kind == StorageErrorKind::NoSpace ||
                    kind == StorageErrorKind::WriteFailed) {
                    partial.Discard();
                } else {
                    partial.KeepOrDiscard();
                }
                throw failure;
            }
            // The file at the destination is current and stays untouched; no bytes of an object
            // came with this reply.
            if (t.isHttp && t.headers.status == 304 && t.sentConditional) {
                partial.KeepOrDiscard();
                log::Debug("{} is unchanged; {} kept", shownUrl, destinationPath);
                StorageCompletion kept;
                kept.isNotModified = true;
                return kept;
            }
            // curl is content with such a reply, for instance a 3xx without a target or a 304
            // nobody asked for, but there is no object to store.
            if (!IsSuccess(t)) {
                partial.KeepOrDiscard();
                const long status = t.headers.status;
                throw StorageFailure(storage_text::KindForStatus(status),
                                     storage_text::ForStatus(status),
                                     "HTTP " + std::to_string(status) + " without an object",
                                     static_cast<int>(status));
            }
            // After a body with bytes this only repeats the decision already made.
            if (!BeginBody(t)) {  // an empty body: no callback decided where it goes
                if (t.restart) {
                    allowResume = false;
                    continue;
                }
                partial.Discard();
                throw *t.failure;
            }
            try {
                Verify(t, options);
            } catch (const StorageFailure& failure) {
                // What arrived of a cut-short object is still good, so a later run may continue
                // it. After any other fault the bytes must not be built on.
                if (failure.Error().kind == StorageErrorKind::CutShort) {
                    partial.KeepOrDiscard();
                } else {
                    partial.Discard();
                }
                throw;
            }
            const int64_t size = partial.Size();
            // The validator is stored only after this, so that a later 304 never vouches for a
            // file that did not reach its place.
            partial.Commit(options.syncBeforeRename);
            const std::string etag = !t.headers.etag.empty() ? t.headers.etag
                                     : record                ? record->etag
                                                             : std::string();
            // Without an ETag there would be nothing to send in If-None-Match next time.
            if (isHttp && !etag.empty()) {
                StoredValidator stored;
                stored.object = request.objectPath;
                stored.bucket = request.bucket;
                stored.etag = etag;
                // Empty when no manifest entry applied. If one appears later, the two differ, and
                // the object is fetched and checked against it.
                stored.sha256 = entry ? entry->sha256 : std::string();
                StoredValidators::Put(FolderOf(destinationPath), NameOf(destinationPath), stored);
            }
            // The last report always says "all of it", with the size once it is known.
            Report(t, size, size);
            log::Debug("Downloaded {} ({} bytes, {} of them now) to {}", shownUrl, size,
                       bytesReceived, destinationPath);
            StorageCompletion done;
            done.bytesReceived = bytesReceived;
            return done;
        }
        // Reached only when the second attempt also asked for a restart.
        throw StorageFailure(StorageErrorKind::Other, storage_text::kOther,
                             "the server would neither continue nor restart the download");
    } catch (const StorageFailure& failure) {
        // The log gets the detailed reason, while the completion carries the error meant for the
        // caller.
        log::Warn("Download of {} failed: {}", shownUrl, failure.Detail());
        StorageCompletion completion = Faulted(failure.Error());
        completion.bytesReceived = bytesReceived;
        return completion;
    } catch (const std::exception& e) {
        // Anything else, such as a failed allocation, becomes a faulted completion too, so callers
        // need not expect a std::exception from the download.
        log::Warn("Download of {} failed: {}", shownUrl, e.what());
        StorageFailure failure(StorageErrorKind::Other, storage_text::kOther, e.what());
        return Faulted(failure.Error());
    }
}

// Reads a whole document into memory, up to `maxBytes`, and does not throw for a failed transfer:
// the state and `detail` tell what happened. It shares the handle, and so the open connections,
// with Run.
CurlDownload::Document CurlDownload::Fetch(const std::string& url, BucketAddress::Scheme scheme,
                                           size_t maxBytes) {
    Document document;
    const bool isHttp = scheme == BucketAddress::Scheme::Http;
    BoundedBody d;
    d.limit = maxBytes;
    // `d` only points at the stop flag and the deadline, both of which outlast the transfer.
    d.stop = &stopping;
    const TransferDeadline deadline(options.deadlineGrace, options.deadlineRate);
    d.deadline = &deadline;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    SetSharedTransferOptions(easy, url, errorBuffer, isHttp ? "http,https" : "file",
                             options.maxRedirects, options.caBundlePath, kUserAgent);
    // No fail-on-error: curl closes the connection of an error reply it stops reading, and a
    // missing manifest is the common case; its short body is read and dropped instead.
    SetConnectionOptions(easy, options);
    ReceiveBoundedBody(easy, d);
    const CURLcode code = Perform(multi, easy, [this] { return stopping.load(); });
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Lets go of `d` and the error buffer, which are local; the status has already been read.
    curl_easy_reset(easy);
    // A document that is not there is an ordinary answer and gets a state of its own, apart from a
    // server that failed.
    if (code == CURLE_FILE_COULDNT_READ_FILE ||
        (code == CURLE_OK && (status == 404 || status == 410))) {
        // No detail is set, since there is nothing to explain.
        document.state = Document::State::Missing;
    } else if (code == CURLE_OK && (!isHttp || (status >= 200 && status < 300))) {
        document.state = Document::State::Found;
        document.body = std::move(d.body);
    } else if (d.tooLarge) {
        document.state = Document::State::Found;  // found, and refused as damaged
        document.detail = "larger than " + std::to_string(maxBytes) + " bytes";
    } else if (d.pastDeadline) {
        // Gives the time allowed for the bytes that did arrive, as no total is known here.
        document.detail = "too slow: " + std::to_string(d.body.size()) + " bytes in " +
                          std::to_string(static_cast<int64_t>(
                              deadline.SecondsFor(static_cast<int64_t>(d.body.size())))) +
                          " s";
    } else {
        // Takes in every other status, such as 500, and every other curl error. The error buffer
        // is a local array and can still be read after the reset.
        document.detail =
            code == CURLE_OK ? "HTTP " + std::to_string(status)
                             : std::string(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    }
    return document;
}

}  // namespace sc
