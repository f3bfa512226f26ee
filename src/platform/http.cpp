/*
 * Runs HTTP requests without blocking and hands their outcome to callbacks on the thread that
 * calls pump. Http numbers each transfer, keeps its callbacks in pending_ and passes the transfer
 * to a transport; pump first drops cancelled requests, then polls the transport and matches the
 * events to pending_ by id. The caller's handle and the pending entry share just a state object,
 * whose cancelled flag carries the news either way. Two transports follow: one for tests that
 * queues answers on demand, and one on libcurl that moves data only inside poll.
 */
#include "platform/http.h"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>

namespace platform {

std::string findHeader(const HttpHeaders& headers, std::string_view name) {
    const auto same = [](std::string_view a, std::string_view b) {
        // The four-iterator form compares lengths too, so "Content" does not match "Content-Type".
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // tolower is undefined for negative values, which a plain char above 0x7F can be;
            // hence the casts.
            return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
        });
    };
    for (const auto& [k, v] : headers)
        if (same(k, name)) return v;
    return {};
}

// ---- Http ----

Http::Http(std::unique_ptr<HttpTransport> transport) : transport_(std::move(transport)) {}

Http::~Http() = default;

HttpHandle Http::request(HttpRequest request, OnDone onDone) {
    return start(HttpTransfer{.request = std::move(request)}, std::move(onDone), {});
}

HttpHandle Http::post(std::string url, HttpHeaders headers, std::string body, OnDone onDone) {
    return request(
        HttpRequest{
            .method = "POST", .url = std::move(url), .headers = std::move(headers), .body = std::move(body)},
        std::move(onDone));
}

HttpHandle Http::download(HttpRequest request, Files& files, std::string_view name, BaseDirectory base,
                          OnDone onDone, OnProgress onProgress) {
    // Read before the call below: its arguments may be evaluated in any order, and a moved-from
    // function no longer tells whether it was set.
    const bool progress = static_cast<bool>(onProgress);
    return start(HttpTransfer{.request = std::move(request),
                              .file = files.path(name, base).value_or(std::filesystem::path(name)),
                              .writer = files.openWrite(name, base, WriteMode::Fresh),
                              .progress = progress},
                 std::move(onDone), std::move(onProgress));
}

// The returned handle refers to the state weakly and the entry in pending_ owns it, so erasing the
// entry also ends the handle. Ids count up from 1, so a late event cannot be matched to a newer
// request.
HttpHandle Http::start(HttpTransfer transfer, OnDone onDone, OnProgress onProgress) {
    transfer.id = nextId_++;
    auto p = std::make_shared<Pending>();
    p->state = std::make_shared<HandleState>();
    p->onDone = std::move(onDone);
    p->onProgress = std::move(onProgress);
    pending_[transfer.id] = p;
    transport_->start(std::move(transfer));
    return HttpHandle(p->state);
}

void Http::pump() {
    if (pending_.empty()) return;
    // Cancelling or dropping a handle only sets the flag; the transport learns of it here, before
    // it is polled.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second->state->cancelled) {
            transport_->cancel(it->first);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<HttpEvent> events; // local: a callback may start requests or pump again
    transport_->poll(events);
    for (auto& e : events) {
        auto it = pending_.find(e.id);
        // A callback that pumped again may have finished or dropped this request while its event
        // still waited in the local list.
        if (it == pending_.end()) continue;
        // This copy keeps the callbacks alive while one of them runs, even if the entry is erased
        // meanwhile.
        auto p = it->second;
        if (p->state->cancelled) { // by an earlier callback of this pass
            transport_->cancel(e.id);
            pending_.erase(it);
            continue;
        }
        if (!e.done) {
            if (p->onProgress) p->onProgress(e.progress);
            continue;
        }
        // Erased before the callback, so that inFlight called from there no longer counts this
        // request. The state lives on through p, which is why the flag must be set as well.
        pending_.erase(it);
        p->state->cancelled = true; // the handle goes inactive: the request is over
        if (p->onDone) p->onDone(e.response);
    }
}

// Cancelled requests stay in pending_ until the next pump, so its size would be too high: with
// three started and one handle dropped, this gives 2 at once.
std::size_t Http::inFlight() const {
    return static_cast<std::size_t>(std::count_if(
        pending_.begin(), pending_.end(), [](const auto& kv) { return !kv.second->state->cancelled; }));
}

// ---- FakeHttpTransport ----

void FakeHttpTransport::start(HttpTransfer transfer) {
    started_.push_back(transfer);
    open_[transfer.id] = true;
    if (!responder) return;
    // The answer is only queued, so even an immediate one comes out of the next poll.
    if (auto r = responder(started_.back())) answer(transfer.id, std::move(*r));
}

// The entries in started_ and open_ are kept and merely marked, so that started still lists the
// request. Events already queued for it are removed, as nothing may be reported after a cancel.
void FakeHttpTransport::cancel(std::uint64_t id) {
    if (auto it = open_.find(id); it != open_.end()) it->second = false;
    for (auto& t : started_)
        if (t.id == id) t.writer.reset();
    std::erase_if(queued_, [id](const HttpEvent& e) { return e.id == id; });
}

void FakeHttpTransport::poll(std::vector<HttpEvent>& out) {
    for (auto& e : queued_)
        out.push_back(std::move(e));
    queued_.clear();
}

std::vector<std::uint64_t> FakeHttpTransport::open() const {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, isOpen] : open_)
        if (isOpen) ids.push_back(id);
    return ids;
}

void FakeHttpTransport::progress(std::uint64_t id, std::uint64_t received,
                                 std::optional<std::uint64_t> total) {
    auto it = open_.find(id);
    if (it == open_.end() || !it->second) return;
    queued_.push_back(HttpEvent{.id = id, .progress = {received, total}});
}

void FakeHttpTransport::answer(std::uint64_t id, HttpResponse response) {
    auto it = open_.find(id);
    if (it == open_.end() || !it->second) return;
    // Closed first: a second answer, or progress after the answer, is ignored.
    it->second = false;
    // The search finds a record for any id in open_, because start adds to both containers and
    // neither ever loses an entry.
    const auto t = std::find_if(started_.begin(), started_.end(), [id](const auto& s) { return s.id == id; });
    // Counted before a download's body is cleared: a body of "abc" reports 3 bytes although the
    // response then carries no text.
    if (!response.isError) response.bytesReceived = response.body.size();
    if (t->file && !response.isError) {
        if (!t->writer || t->writer->write(response.body) != response.body.size()) {
            response =
                HttpResponse{.isError = true, .failure = HttpFailure::File, .errorText = "cannot write"};
        }
        response.body.clear();
    }
    t->writer.reset(); // the file is closed when its answer comes
    if (t->file) response.file = *t->file;
    queued_.push_back(HttpEvent{.id = id, .done = true, .response = std::move(response)});
}

// ---- libcurl ----

namespace {

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

class CurlTransport final : public HttpTransport {
public:
    explicit CurlTransport(const HttpOptions& options) : options_(options) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
    }
    // Easy handles must leave the multi handle before they are cleaned up. jobs_ is emptied by
    // hand because, as a member, it would otherwise be destroyed after curl_global_cleanup had
    // run.
    ~CurlTransport() override {
        for (auto& [id, job] : jobs_)
            curl_multi_remove_handle(multi_, job->easy.get());
        jobs_.clear();
        curl_multi_cleanup(multi_);
        curl_global_cleanup();
    }

    void start(HttpTransfer transfer) override;
    void cancel(std::uint64_t id) override;
    void poll(std::vector<HttpEvent>& out) override;

private:
    // One running transfer. Curl keeps pointers to the job itself, its error buffer, its header
    // list and the request body, so a job sits behind a unique_ptr and must not move or change
    // these while its easy handle is in use.
    struct Job {
        HttpTransfer transfer;
        std::unique_ptr<CURL, EasyDeleter> easy;
        std::unique_ptr<curl_slist, SlistDeleter> headers;
        std::string body;
        HttpHeaders responseHeaders;
        std::uint64_t received = 0;
        // The value of received at the last progress event; poll reports again only when the two
        // differ.
        std::uint64_t reported = 0;
        bool writeFailed = false;
        char error[CURL_ERROR_SIZE] = {};
    };

    static std::size_t onData(char* data, std::size_t size, std::size_t n, void* user);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* user);
    void configure(Job& job);
    HttpResponse finish(Job& job, CURLcode result);

    HttpOptions options_;
    CURLM* multi_ = nullptr;
    std::map<std::uint64_t, std::unique_ptr<Job>> jobs_;
    std::vector<HttpEvent> early_; // failures found before the transfer could start
};

// Curl calls this from within poll for each piece of the body. The writer is not null for a
// download, since start turns away one without it. Returning fewer bytes than were given makes
// curl end the transfer with an error, and writeFailed lets finish name the file as the cause.
std::size_t CurlTransport::onData(char* data, std::size_t size, std::size_t n, void* user) {
    auto& job = *static_cast<Job*>(user);
    const std::size_t bytes = size * n;
    if (job.transfer.file) {
        if (job.transfer.writer->write(std::string_view(data, bytes)) != bytes) {
            job.writeFailed = true;
            return 0; // stops the transfer
        }
    } else {
        job.body.append(data, bytes);
    }
    job.received += bytes;
    return bytes;
}

// Gets one header line at a time, not null-terminated: "Content-Type: text/html\r\n" is stored as
// "Content-Type" and "text/html". The blank line that ends the headers has no colon and is passed
// over.
std::size_t CurlTransport::onHeader(char* data, std::size_t size, std::size_t n, void* user) {
    auto& job = *static_cast<Job*>(user);
    std::string_view line(data, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        job.responseHeaders.clear(); // a new answer (after 100 Continue or a redirect) starts over
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        job.responseHeaders.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return size * n;
}

void CurlTransport::configure(Job& job) {
    CURL* c = job.easy.get();
    const HttpRequest& r = job.transfer.request;
    // Lets poll get from a finished easy handle back to its job.
    curl_easy_setopt(c, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, job.error);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeoutMs));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CurlTransport::onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &CurlTransport::onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &job);

    curl_slist* list = nullptr;
    for (const auto& [name, value] : r.headers)
        list = curl_slist_append(list, (name + ": " + value).c_str());
    if (!r.body.empty()) list = curl_slist_append(list, "Expect:"); // no wait for 100 Continue
    // Curl does not copy the list, so the job owns it until the transfer is over.
    job.headers.reset(list);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

    if (r.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        return;
    }
    // CUSTOMREQUEST replaces only the method word. A PUT with a body is thus set up as a POST that
    // says PUT, while a DELETE without one takes the form of a GET.
    if (r.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    if (r.method == "POST" || !r.body.empty()) {
        // The explicit size lets the body contain zero bytes. POSTFIELDS is not copied either: it
        // points into the request held by the job.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
    }
}

void CurlTransport::start(HttpTransfer transfer) {
    auto job = std::make_unique<Job>();
    job->transfer = std::move(transfer);
    const std::uint64_t id = job->transfer.id;
    // Queues the failure for the next poll, because start itself must report nothing. It reads
    // job, so it may run only before job is moved into jobs_.
    const auto fail = [&](HttpFailure failure, std::string text) {
        early_.push_back(
            HttpEvent{.id = id,
                      .done = true,
                      .response = {.isError = true,
                                   .failure = failure,
                                   .errorText = std::move(text),
                                   .file = job->transfer.file.value_or(std::filesystem::path())}});
    };
    if (job->transfer.file && !job->transfer.writer)
        return fail(HttpFailure::File, "cannot open " + job->transfer.file->string());
    job->easy.reset(curl_easy_init());
    if (!job->easy) return fail(HttpFailure::Other, "cannot start a transfer");
    configure(*job);
    if (curl_multi_add_handle(multi_, job->easy.get()) != CURLM_OK)
        return fail(HttpFailure::Other, "cannot start a transfer");
    jobs_[id] = std::move(job);
}

void CurlTransport::cancel(std::uint64_t id) {
    std::erase_if(early_, [id](const HttpEvent& e) { return e.id == id; });
    auto it = jobs_.find(id);
    if (it == jobs_.end()) return;
    curl_multi_remove_handle(multi_, it->second->easy.get());
    jobs_.erase(it);
}

// Moves the headers and body out of the job, so it can run only once per job, and needs the easy
// handle still alive.
HttpResponse CurlTransport::finish(Job& job, CURLcode result) {
    HttpResponse r;
    long status = 0;
    curl_easy_getinfo(job.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    r.headers = std::move(job.responseHeaders);
    r.bytesReceived = job.received;
    if (job.transfer.file) {
        r.file = *job.transfer.file;
        job.transfer.writer.reset(); // every write reached the file: closing it loses nothing
    } else {
        r.body = std::move(job.body);
    }
    if (result == CURLE_OK) return r;
    r.isError = true;
    // Curl does not fill the error buffer for every failure; the general text for the code stands
    // in then.
    r.errorText = job.error[0] ? job.error : curl_easy_strerror(result);
    switch (result) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: r.failure = HttpFailure::Connect; break;
    case CURLE_OPERATION_TIMEDOUT: {
        // Curl reports both time-outs alike; a request that was never sent had no connection in time.
        curl_off_t sentAfter = 0; // 0 while the request was never sent
        curl_easy_getinfo(job.easy.get(), CURLINFO_PRETRANSFER_TIME_T, &sentAfter);
        // With the default options, a host that never accepts gives Connect after 10 seconds, and
        // one that takes the request but stalls gives Timeout after 30.
        r.failure = sentAfter == 0 ? HttpFailure::Connect : HttpFailure::Timeout;
        break;
    }
    default: r.failure = job.writeFailed ? HttpFailure::File : HttpFailure::Other; break;
    }
    return r;
}

void CurlTransport::poll(std::vector<HttpEvent>& out) {
    for (auto& e : early_)
        out.push_back(std::move(e));
    early_.clear();
    if (jobs_.empty()) return;
    int running = 0;
    curl_multi_perform(multi_, &running);
    // Runs before finished transfers are collected, so the last progress event of a request
    // precedes its done event.
    for (auto& [id, job] : jobs_) {
        if (!job->transfer.progress || job->received == job->reported) continue;
        job->reported = job->received;
        // Stays negative when the length is unknown, and bytesTotal is then left unset.
        curl_off_t total = -1;
        curl_easy_getinfo(job->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        HttpProgress p{job->received};
        if (total >= 0) p.bytesTotal = static_cast<std::uint64_t>(total);
        out.push_back(HttpEvent{.id = id, .progress = p});
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Job* job = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &job);
        // Copied now, because msg is no longer valid once its handle is removed from the multi
        // handle.
        const CURLcode result = msg->data.result;
        curl_multi_remove_handle(multi_, msg->easy_handle);
        out.push_back(HttpEvent{.id = job->transfer.id, .done = true, .response = finish(*job, result)});
        jobs_.erase(job->transfer.id);
    }
}

} // namespace

std::unique_ptr<HttpTransport> makeCurlTransport(const HttpOptions& options) {
    return std::make_unique<CurlTransport>(options);
}

} // namespace platform
