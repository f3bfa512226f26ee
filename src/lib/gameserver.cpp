/*
 * Sends signed commands to the game server one at a time and hands out the messages in its
 * replies. send puts a request in queue_, and pump, on a frame, moves the front one into post,
 * which signs it and makes it current_. onReply takes it from there, also when the deadline has
 * passed, checks the signature and lets handleMessages run the handlers and then the callback. A
 * failed exchange goes through retryRule, which requeues the request, holds it until the error
 * handler's Resume is called, or gives up and lets the callback hear the failure.
 */
#include "lib/gameserver.h"

#include "lib/util.h"
#include "platform/digest.h"
#include "platform/json.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace lib {

using nlohmann::json;

std::string writeRequestJson(const json& value) {
    const std::string ascii = value.dump(-1, ' ', /*ensure_ascii=*/true, json::error_handler_t::replace);
    std::string out;
    out.reserve(ascii.size());
    // Outside strings JSON has neither character, so replacing them everywhere only touches strings.
    for (char c : ascii) {
        if (c == '%')
            out += "\\u0025";
        else if (c == '&')
            out += "\\u0026";
        else
            out += c;
    }
    return out;
}

std::string percentEncodeHighBytes(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // char may be signed, so without the cast a high byte would be negative and index outside
        // kHex. Byte 0xC3 gives 12 and 3, hence %C3.
        const auto b = static_cast<unsigned char>(c);
        if (b < 128) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

namespace {

bool asksForRetry(const json& result) {
    static const std::array<std::string_view, 3> kRetried = {"system_invalid_request", "CLIENT_ERROR",
                                                             "SERVER_ERROR"};
    if (!result.is_string()) return false;
    const auto& s = result.get_ref<const std::string&>();
    return std::find(kRetried.begin(), kRetried.end(), s) != kRetried.end();
}

// A cause already in the reply is kept; why fills in only when there is no text, as when the
// exchange went well but its content is refused.
platform::HttpResponse failedReply(platform::HttpResponse reply, std::string_view why) {
    reply.isError = true;
    if (reply.failure == platform::HttpFailure::None) reply.failure = platform::HttpFailure::Other;
    if (reply.errorText.empty()) reply.errorText = why;
    return reply;
}

} // namespace

// Links the Resume given to the error handler with the request it was made for. The two share it,
// so a Resume called during the handler, twice, or after another request is held can be told
// apart.
struct GameServer::HoldTicket {
    GameServer* server = nullptr; // none once the client is gone
    bool handlerRunning = false;
    std::optional<int> resumedDuringHandler;
    bool used = false;
};

GameServer::GameServer(platform::Platform& platform, GameServerKeys keys, const Console& console)
    : platform_(platform), keys_(std::move(keys)), console_(console) {
    ownHandler_ = addHandler("debugShowPopupMessageFromServer",
                             [this](const json& value) { debugShowPopupMessageFromServer(value); });
    frames_ = platform_.onEnterFrame([this](double) { pump(); });
}

// A Resume kept by the app may outlive the client; for the held request it then finds no server
// and does nothing.
GameServer::~GameServer() {
    if (holdTicket_) holdTicket_->server = nullptr;
}

void GameServer::setUserID(std::string_view id) {
    userId_ = AsciiLower(id);
}

void GameServer::setServerAddress(std::string_view host, int port, std::optional<std::string> secureAddress) {
    plainAddress_ = "http://" + std::string(host) + ":" + std::to_string(port);
    secureAddress_ = secureAddress ? std::move(*secureAddress) : "https://" + std::string(host);
}

void GameServer::setClientVersion(int number, std::string name) {
    versionNumber_ = number;
    versionName_ = std::move(name);
}

std::optional<GameServer::RequestId>
GameServer::send(std::string_view command, const std::optional<json>& data, Callback callback, bool secure) {
    return enqueue(userId_, command, data, std::move(callback), secure);
}

std::optional<GameServer::RequestId> GameServer::debugSendMessage(std::string_view userId,
                                                                  std::string_view command,
                                                                  const std::optional<json>& data,
                                                                  Callback callback) {
    return enqueue(userId, command, data, std::move(callback), false);
}

// Returns no id when nothing will be sent, yet the callback is still answered on a later frame.
// The text is fixed here with the present user id and version, so a retry sends the same text even
// if they change.
std::optional<GameServer::RequestId> GameServer::enqueue(std::string_view userId, std::string_view command,
                                                         const std::optional<json>& data, Callback callback,
                                                         bool secure) {
    // A disabled client answers "ok", as if the server had agreed.
    if (disabled_) {
        answerLater(std::move(callback), true);
        return std::nullopt;
    }
    if (userId.empty() || plainAddress_.empty() || !versionNumber_) {
        answerLater(std::move(callback), false);
        return std::nullopt;
    }
    const std::string dataText = writeRequestJson(data ? *data : json("{}"));
    ServerRequest r;
    r.eventName = command;
    r.postData = "cmd=" + std::string(command) + "@" + std::to_string(*versionNumber_) +
                 "&userid=" + std::string(userId) + "&data=" + dataText;
    r.callback = std::move(callback);
    r.id = nextId_++;
    r.bHttps = secure;
    queue_.push_back(std::move(r));
    return queue_.back().id;
}

void GameServer::answerLater(Callback callback, bool ok) {
    if (callback) deferred_.push_back(Deferred{std::move(callback), ok});
}

// No path here calls the callback. A queued request is removed, while one in flight keeps its
// place until its reply or deadline.
void GameServer::cancel(RequestId id) {
    if (current_ && current_->id == id) {
        current_->bCanceled = true; // its reply is awaited and dropped
        return;
    }
    auto it = std::find_if(queue_.begin(), queue_.end(), [id](const auto& r) { return r.id == id; });
    if (it != queue_.end()) queue_.erase(it);
}

platform::Subscription GameServer::addHandler(const std::string& name, Handler handler) {
    if (!handler) return {};
    return handlers_.subscribe(name, std::move(handler));
}

std::vector<platform::Subscription> GameServer::addHandlers(std::map<std::string, Handler> handlers) {
    std::vector<platform::Subscription> subs;
    for (auto& [name, fn] : handlers)
        subs.push_back(addHandler(name, std::move(fn)));
    return subs;
}

void GameServer::debugShowPopupMessageFromServer(const json& value) {
    const std::string text = value.is_string() ? value.get<std::string>() : platform::writeJson(value);
    std::erase_if(popups_, [](const auto& s) { return !s.active(); });
    popups_.push_back(
        platform_.nativeUi().showAlert("[debug] a message from server", text, {"OK"}, [](int) {}));
}

void GameServer::pump() {
    if (!deferred_.empty()) {
        // Answers asked for during this pass wait for the next one.
        auto due = std::move(deferred_);
        deferred_.clear();
        for (auto& d : due) {
            platform::HttpResponse reply;
            if (d.ok) {
                d.callback(json("ok"), reply);
            } else {
                d.callback(std::nullopt, failedReply(reply, "the game server is not configured"));
            }
        }
    }
    if (busy() || queue_.empty()) return;
    ServerRequest r = std::move(queue_.front());
    queue_.pop_front();
    post(std::move(r));
}

void GameServer::post(ServerRequest request) {
    const std::string signature = platform::hmacSha256Hex(keys_.request, request.postData);
    // The signature covers the text before high bytes are encoded, and the headers need the length
    // after, so the order sign, encode, measure matters.
    std::string body = percentEncodeHighBytes(request.postData + "&key=" + signature);
    const std::string& url = request.bHttps ? secureAddress_ : plainAddress_;
    platform::HttpHeaders headers = {{"Content-Type", "text/plain; charset=utf-8"},
                                     {"Content-Length", std::to_string(body.size())}};
    // onReply dereferences current_, so it is set before the exchange starts; postData and bHttps
    // are read before this move.
    current_ = std::move(request);
    post_ = platform_.http().post(url, std::move(headers), std::move(body),
                                  [this](const platform::HttpResponse& r) { onReply(r); });
    deadline_ = timeoutMs_ ? platform_.timers().performWithDelay(*timeoutMs_, [this] { onDeadline(); })
                           : platform::TimerHandle{};
}

// Cancels the exchange so that its reply cannot follow, then takes the usual way through onReply,
// so a timeout is retried like a lost connection.
void GameServer::onDeadline() {
    if (!current_) return;
    post_.cancel();
    platform::HttpResponse late;
    late.isError = true;
    late.failure = platform::HttpFailure::Timeout;
    late.errorText = "no answer in time";
    onReply(late);
}

void GameServer::onReply(const platform::HttpResponse& response) {
    deadline_.cancel();
    ServerRequest request = std::move(*current_);
    current_.reset();
    if (request.bCanceled) return;

    if (response.isError || response.body.empty()) {
        // Any other outcome has moved the request away for another attempt, so its callback must
        // wait.
        if (retryRule(request) != Retry::GivenUp) return;
        if (request.callback) request.callback(std::nullopt, failedReply(response, "no reply"));
        return;
    }
    const std::string_view body = response.body;
    const std::string_view rest = body.size() >= kSignatureLength ? body.substr(kSignatureLength) : "";
    const bool signedWell = body.size() >= kSignatureLength &&
                            body.substr(0, kSignatureLength) == platform::hmacSha256Hex(keys_.response, rest);
    if (!signedWell) {
        // A badly signed reply is not retried, and its result is an empty string, where a lost
        // reply has none.
        if (request.callback) request.callback(json(""), failedReply(response, "the reply is not signed"));
        return;
    }
    handleMessages(request, rest, response);
}

void GameServer::handleMessages(ServerRequest& request, std::string_view lines,
                                platform::HttpResponse reply) {
    Result result;
    while (!lines.empty()) {
        const auto end = lines.find('\n');
        const std::string_view line = lines.substr(0, end);
        lines = end == std::string_view::npos ? std::string_view{} : lines.substr(end + 1);
        if (line.empty()) continue;
        const auto message = platform::parseJson(line);
        if (!message) {
            console_.print("game server: a reply line is not JSON: " + std::string(line));
            continue;
        }
        if (!message->is_array() || message->size() < 2 || !(*message)[0].is_string()) continue;
        const std::string name = (*message)[0].get<std::string>();
        const json& value = (*message)[1];
        // A result of null or false is skipped too, so with no other result line the callback gets
        // none.
        if (value.is_null() || value == json(false)) continue;

        // The remaining lines and the request's callback are dropped.
        if (name == "_sysmsg") {
            stopped_ = true; // nothing is sent any more in this run
            if (fatalHandler_) fatalHandler_(value);
            return;
        }
        if (name == "result" && request.callback) {
            result = value;
            // On a retry the later lines are skipped, though handlers for the earlier ones have
            // run; after giving up the loop goes on, and the callback gets both the refusal and
            // the error mark.
            if (asksForRetry(value)) {
                if (retryRule(request) != Retry::GivenUp) return;
                reply = failedReply(std::move(reply), "the server refused the request");
            }
            continue;
        }
        if (handlers_.listenerCount(name) == 0)
            // The result of a request without callback is worth seeing: a refused one ends here.
            console_.print("game server: no handler for the message " + name +
                           (name == "result" ? " " + platform::writeJson(value) : ""));
        else
            handlers_.dispatch(name, value);
    }
    // The callback comes after every line, so the handlers have already applied the messages sent
    // along.
    if (request.callback) request.callback(result, reply);
}

// Unless it returns GivenUp, the request has been moved from and the caller must not touch it. The
// front of the queue keeps it ahead of later ones.
GameServer::Retry GameServer::retryRule(ServerRequest& request) {
    if (request.retry < kAutomaticRetries) {
        ++request.retry;
        queue_.push_front(std::move(request));
        return Retry::Requeued;
    }
    if (!errorHandler_) return Retry::GivenUp;
    auto ticket = std::make_shared<HoldTicket>();
    ticket->server = this;
    ticket->handlerRunning = true;
    Resume resumeHeld = [ticket](int more) {
        if (ticket->server) ticket->server->resume(ticket, more);
    };
    // True passes the failure to the request's callback; false holds the request until Resume.
    const bool passOn = errorHandler_(std::move(resumeHeld));
    ticket->handlerRunning = false;
    if (passOn) {
        ticket->used = true;
        return Retry::GivenUp;
    }
    held_ = std::move(request);
    if (holdTicket_) holdTicket_->server = nullptr;
    holdTicket_ = ticket;
    // A Resume called inside the handler was only noted, because held_ was not filled yet; it
    // takes effect now.
    if (ticket->resumedDuringHandler) resume(ticket, *ticket->resumedDuringHandler);
    return Retry::Held;
}

void GameServer::resume(const std::shared_ptr<HoldTicket>& ticket, int moreAttempts) {
    if (ticket->used) return;
    if (ticket->handlerRunning) {
        ticket->resumedDuringHandler = moreAttempts;
        return;
    }
    if (ticket != holdTicket_ || !held_) return;
    ticket->used = true;
    holdTicket_.reset();
    ServerRequest r = std::move(*held_);
    held_.reset();
    // With a limit of 3 reached, moreAttempts 1 makes retry 2: this send, one automatic retry,
    // then the handler is asked again.
    r.retry -= moreAttempts;
    if (stopped_) {
        queue_.push_front(std::move(r));
        return;
    }
    // Sent at once, ahead of the queue.
    post(std::move(r));
}

std::optional<GameServer::RequestId> sendForOk(GameServer& server, const Lifetime& lifetime,
                                               std::string_view command, const std::optional<json>& data,
                                               std::function<void(bool ok)> answer) {
    return server.send(command, data,
                       lifetime.guard([answer = std::move(answer)](const GameServer::Result& result,
                                                                   const platform::HttpResponse& reply) {
                           // A missing result is unequal to "ok", so failures, refusals and other
                           // values all give false.
                           answer(!reply.isError && result == json("ok"));
                       }));
}

} // namespace lib
