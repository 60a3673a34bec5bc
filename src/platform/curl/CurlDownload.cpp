/*
 * Carries out one download on a curl handle lent by a worker and turns its outcome into a
 * StorageCompletion. Run sets the options, Perform drives the transfer, and curl calls back into
 * OnHeader, OnBody and OnProgress, which share one TransferState on Run's stack. OnBody writes to
 * the temporary file and reports progress. Afterwards Run checks curl's result, the HTTP status
 * and the length, in that order, and only then commits the file. Failures become a
 * StorageInnerError, through Describe when curl reported them, and leave through Faulted.
 */
#include "platform/curl/CurlDownload.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "engine/log/Log.h"
#include "platform/curl/CurlGlobal.h"
#include "platform/curl/StorageFailure.h"
#include "platform/curl/TempDestinationFile.h"
#include "platform/curl/UriPath.h"

namespace sc {
namespace {

constexpr const char* kUserAgent = "SoundCards-Storage/1";

// What the curl callbacks of one transfer share.
struct TransferState {
    // The pointers are borrowed from Run's frame and its caller, so the state must not be used
    // once Run has returned.
    const CurlTransferRequest* request = nullptr;
    TempDestinationFile* file = nullptr;
    const std::atomic<bool>* stopping = nullptr;
    CURL* easy = nullptr;
    // File transfers have no status line, so `status` stays 0 for them and the status checks are
    // skipped.
    bool isHttp = true;
    long status = 0;  // of the last status line: a redirect is followed by its target's
    std::string reason;
    // Starting at -1 makes even a first report of 0 bytes of 0 differ from the last one, so an
    // empty object still gets its final report.
    int64_t reportedBytes = -1;
    int64_t reportedTotal = -1;
};

// Stands in when the reply had no reason phrase. A code not listed gives an empty text, which
// Describe leaves out together with its space: 418 becomes "HTTP 418 for URL".
std::string_view DefaultReason(long status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 408:
            return "Request Timeout";
        case 410:
            return "Gone";
        case 416:
            return "Range Not Satisfiable";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "";
    }
}

// Drops a report equal to the previous one. If the last piece already reported 1000 of 1000, Run's
// closing report is swallowed; if the size was unknown, 1000 of 0 is followed by 1000 of 1000.
void Report(TransferState& state, int64_t bytes, int64_t total) {
    if (bytes == state.reportedBytes && total == state.reportedTotal) return;
    state.reportedBytes = bytes;
    state.reportedTotal = total;
    if (!state.request->progress) return;
    try {
        state.request->progress(StorageProgress{bytes, total});
    } catch (const std::exception& e) {
        // An exception must not travel up through curl's C code, and a failing handler does not
        // fail the download.
        log::Warn("Download progress handler failed: {}", e.what());
    }
}

// Curl hands over one header line per call, not null-terminated, hence the view with an explicit
// length. With redirects there are several status lines, each overwriting the one before: 302 and
// then 200 leaves 200.
size_t OnHeader(char* buffer, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const size_t length = size * count;
    std::string_view line(buffer, length);
    if (line.starts_with("HTTP/")) {
        // "HTTP/1.1 404 Not Found\r\n"; HTTP/2 has no reason phrase.
        const size_t codeStart = line.find(' ');
        if (codeStart != std::string_view::npos) {
            std::string_view rest = line.substr(codeStart + 1);
            long code = 0;
            size_t i = 0;
            // Stops at the first non-digit: "404 Not Found" gives 4, 40, 404 and leaves " Not
            // Found", which is trimmed at both ends below.
            for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
                code = code * 10 + (rest[i] - '0');
            }
            rest.remove_prefix(i);
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            while (!rest.empty() &&
                   (rest.back() == '\r' || rest.back() == '\n' || rest.back() == ' ')) {
                rest.remove_suffix(1);
            }
            state.status = code;
            // Copied, because the view points into curl's buffer, which is valid only during this
            // call.
            state.reason = std::string(rest);
        }
    }
    // Any other count would make curl abort the transfer, so lines of no interest are acknowledged
    // too.
    return length;
}

// Progress is reported as data is stored (each piece is at most the receive buffer), so a
// report always counts bytes that are really in the file, and nothing is reported while
// connecting or for an error reply (curl's fail-on-error keeps those bodies from coming here).
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const size_t length = size * count;
    // Only an object's bytes are stored: not the body of a reply that carries none (a 3xx
    // that is not followed, say), which then fails on its status.
    if (state.isHttp && (state.status < 200 || state.status >= 300)) return length;
    // A short count makes curl stop with CURLE_WRITE_ERROR; the errno stays with the file.
    if (!state.file->Write(data, length)) return 0;
    curl_off_t total = -1;
    curl_easy_getinfo(state.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // Curl gives -1 for an unknown size; handlers see 0 for it instead.
    Report(state, state.file->BytesWritten(), total > 0 ? total : 0);
    return length;
}

// Called at least once a second, also while nothing arrives: where a stop is noticed.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& state = *static_cast<TransferState*>(user);
    // A non-zero return makes curl end with CURLE_ABORTED_BY_CALLBACK, the code Perform also uses
    // for a stop. Relaxed order is enough, since no other data is read on the strength of the
    // flag.
    return state.stopping->load(std::memory_order_relaxed) ? 1 : 0;
}

// A negative total means the size is unknown, and the "of N" part is left out.
std::string ReceivedText(int64_t received, int64_t total) {
    if (total >= 0) {
        return "received " + std::to_string(received) + " of " + std::to_string(total) + " bytes";
    }
    return "received " + std::to_string(received) + " bytes";
}

// Builds the error for a transfer that curl ended with `code`. It must run before the handle's
// next transfer, because the length, response code and OS error are read from the handle. The
// partial byte count comes from the file.
StorageInnerError Describe(CURLcode code, CURL* easy, const TransferState& state,
                           const char* errorBuffer, const CurlStorageOptions& options) {
    const std::string& url = state.request->url;
    // Curl does not fill the buffer for every error; the generic text for the code covers the
    // rest.
    const std::string detail = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
    curl_off_t total = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    const int64_t received = state.file->BytesWritten();

    StorageInnerError error;
    error.isStorageError = true;
    switch (code) {
        case CURLE_HTTP_RETURNED_ERROR: {
            long status = state.status;
            // OnHeader may have seen no usable status line, in which case curl's own record is
            // asked.
            if (status == 0) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            const std::string reason =
                state.reason.empty() ? std::string(DefaultReason(status)) : state.reason;
            error.httpStatus = static_cast<int>(status);
            error.message = "HTTP " + std::to_string(status) +
                            (reason.empty() ? "" : " " + reason) + " for " + url;
            break;
        }
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            error.message = "Could not resolve the host of " + url + " (" + detail + ")";
            break;
        case CURLE_COULDNT_CONNECT: {
            long osError = 0;
            // Stays 0 when no system call failed, and then curl's own text is used.
            curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
            error.message =
                "Could not connect to " + url + ": " +
                (osError != 0 ? std::string(std::strerror(static_cast<int>(osError))) : detail);
            break;
        }
        case CURLE_OPERATION_TIMEDOUT:
            error.message = "Download timed out (" + ReceivedText(received, total) + ") from " +
                            url + ": " + detail;
            break;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_BAD_CONTENT_ENCODING:
            error.message = "Transfer cut short: " + ReceivedText(received, total) + " from " +
                            url + " (" + detail + ")";
            break;
        case CURLE_WRITE_ERROR:
            // A non-zero errno means the file refused the data in OnBody. Zero means curl raised
            // the write error for another reason, so there is no system error to quote.
            if (state.file->WriteErrno() != 0) {
                const int writeErrno = state.file->WriteErrno();
                // Set apart so that a caller can tell a full disk from other write errors.
                error.noSpace = writeErrno == ENOSPC;
                error.message = "Could not write the download to " + state.file->DestinationPath() +
                                ": " + std::strerror(writeErrno);
            } else {
                error.message = "Could not write the download of " + url + ": " + detail;
            }
            break;
        case CURLE_FILE_COULDNT_READ_FILE:
            error.message = "Object not found: " + url;
            break;
        case CURLE_TOO_MANY_REDIRECTS:
            error.message = "Too many redirects (more than " +
                            std::to_string(options.maxRedirects) + ") for " + url;
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            error.message = "TLS failure for " + url + ": " + detail;
            break;
        default:
            error.message = "Download of " + url + " failed: " + detail;
            break;
    }
    return error;
}

// Runs the transfer on the worker's multi handle rather than curl_easy_perform, so that Stop()
// can wake the wait at once instead of after curl's next progress tick.
CURLcode Perform(CURLM* multi, CURL* easy, const std::atomic<bool>& stopping) {
    // Nothing was added on failure, so there is nothing to remove before returning.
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
        // The result is copied out at once, since the message does not outlive the handle's
        // removal from the multi handle.
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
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
        // Checked after the finished messages, so a transfer that is already complete keeps its
        // real result even if a stop came meanwhile.
        if (stopping.load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Returns early on socket activity or a wakeup. A wakeup sent between the check above and
        // this call is not lost: curl makes the next poll return at once.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Needed on every way out of the loop: it ends an unfinished transfer, and the same easy
    // handle could not be added again for the next download. Idle connections stay with the multi
    // handle for reuse.
    curl_multi_remove_handle(multi, easy);
    return result;
}

}  // namespace

// Keeps references to `options` and `stopping` and does not own the handles, so all four must
// outlive this object.
CurlDownload::CurlDownload(void* multi, void* easy, const CurlStorageOptions& options,
                           const std::atomic<bool>& stopping)
    : multi(multi), easy(easy), options(options), stopping(stopping) {}

StorageCompletion CurlDownload::Canceled() {
    StorageCompletion completion;
    completion.isCanceled = true;
    return completion;
}

// The text appears twice: prefixed in the aggregate, as in "Download failed: HTTP 404 Not Found
// for URL", and plain in the single inner error, which also holds the status and flags.
StorageCompletion CurlDownload::Faulted(const StorageInnerError& error) {
    StorageCompletion completion;
    completion.isFaulted = true;
    StorageAggregateError aggregate;
    aggregate.message = "Download failed: " + error.message;
    aggregate.innerErrors.push_back(error);
    completion.exception = std::move(aggregate);
    return completion;
}

// Must not run twice at once on the same handles. Errors derived from std::exception are turned
// into a faulted completion here, so the worker's loop goes on.
StorageCompletion CurlDownload::Run(const CurlTransferRequest& request) {
    if (stopping.load()) return Canceled();
    CURL* handle = static_cast<CURL*>(easy);
    try {
        std::string destinationPath;
        try {
            destinationPath = FileUriToPath(request.destinationFileUri);
        } catch (const std::invalid_argument& e) {
            // Rethrown as a StorageFailure so that the handler at the end reports this text as it
            // is, without the general "Download of" wording.
            throw StorageFailure::Message(std::string("Bad download destination: ") + e.what());
        }
        TempDestinationFile file(destinationPath, options.writeFault);

        // Declared in this frame because the callbacks use it throughout Perform. The handle keeps
        // the pointer afterwards, but the next run replaces it before transferring.
        TransferState state;
        state.request = &request;
        state.file = &file;
        state.stopping = &stopping;
        state.easy = handle;
        state.isHttp = request.scheme == BucketAddress::Scheme::Http;
        char errorBuffer[CURL_ERROR_SIZE] = {};

        // Every option that varies is set on every run, so nothing leaks from the handle's
        // previous transfer; the handle itself is kept for its connections.
        curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
        SetSharedTransferOptions(handle, errorBuffer, state.isHttp ? "http,https" : "file",
                                 options.maxRedirects, options.caBundlePath, kUserAgent);
        // Turns a status of 400 or above into CURLE_HTTP_RETURNED_ERROR; lower ones outside 2xx
        // are caught after the transfer.
        curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(options.connectTimeout.count()));
        // These two work as a pair: a transfer slower than the limit for the whole period ends as
        // timed out. There is no limit on total time, so a large but steady download can take as
        // long as it needs.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedLimit);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(options.lowSpeedTime.count()));
        curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, options.receiveBufferSize);
        curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &state);
        // Despite its name this must be 0, or curl never calls OnProgress.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &state);

        const CURLcode code = Perform(static_cast<CURLM*>(multi), handle, stopping);
        // The buffer lives on this stack frame; the handle outlives it.
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);

        // Both conditions are needed: the stop flag alone may have been set after the transfer
        // ended, and then its true outcome is reported.
        if (code == CURLE_ABORTED_BY_CALLBACK && stopping.load()) return Canceled();
        if (code != CURLE_OK) {
            StorageInnerError error = Describe(code, handle, state, errorBuffer, options);
            log::Warn("{}", error.message);
            return Faulted(error);
        }

        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // Catches what curl counts as success although no object came, such as a 304. OnBody
        // stored nothing for it, so going on could commit an empty file.
        if (state.isHttp && (status < 200 || status >= 300)) {
            StorageInnerError error;
            error.isStorageError = true;
            error.httpStatus = static_cast<int>(status);
            error.message = "HTTP " + std::to_string(status) +
                            (state.reason.empty() ? "" : " " + state.reason) + " for " +
                            request.url + " (no object in the reply)";
            log::Warn("{}", error.message);
            return Faulted(error);
        }
        curl_off_t contentLength = -1;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &contentLength);
        const int64_t received = file.BytesWritten();
        // Skipped when the size is unknown (-1). With 1000 announced and 400 stored, the message
        // reads "received 400 of 1000 bytes" and the file is not committed.
        if (contentLength >= 0 && received != contentLength) {
            throw StorageFailure::Message(
                "Transfer cut short: " + ReceivedText(received, contentLength) + " from " +
                request.url);
        }

        // Comes after all checks and before the last report, so a handler told "all of it" finds
        // the commit already done.
        file.Commit(options.syncBeforeRename);
        // The last report always says "all of it", with the size once it is known.
        Report(state, received, received);
        log::Debug("Downloaded {} ({} bytes) to {}", request.url, received, destinationPath);
        return StorageCompletion{};
    } catch (const StorageFailure& failure) {
        // This handler has to precede the general one, as StorageFailure is itself a
        // std::exception and would lose its status and flags there.
        log::Warn("{}", failure.Error().message);
        return Faulted(failure.Error());
    } catch (const std::exception& e) {
        StorageInnerError error;
        error.isStorageError = true;
        error.message = "Download of " + request.url + " failed: " + e.what();
        log::Warn("{}", error.message);
        return Faulted(error);
    }
}

}  // namespace sc
