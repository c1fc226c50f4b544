/*
 * Receives page calls, checks that the attached page shows the host's own origin, reads the
 * arguments within a per-command size limit, and routes each call to either the plug-in router or
 * the host's dispatch closure. Replies and events from any thread go into one shared
 * OutboundQueue. The queue's callback posts a queued flush, and flush runs on the main thread,
 * emitting every queued text through the message signal in order.
 */
#include "shell/bridge.hpp"

#include <QMetaObject>
#include <QWebEnginePage>

#include "common/command_arguments.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/bridge_messages.hpp"
#include "shell/main_thread_guard.hpp"

namespace ostrel::shell {

Bridge::Bridge(std::string window_label, QObject* parent) : QObject(parent), window_label_(std::move(window_label)) {
  setObjectName("ostrel");
  // Queued: the drain runs on this object's (the main) thread whichever thread pushed.
  queue_ = std::make_shared<OutboundQueue>([self = QPointer<Bridge>(this)] {
    // The QPointer drops the notification once the bridge is gone, so a push from another thread
    // after destruction posts nothing.
    if (self) QMetaObject::invokeMethod(self.data(), "flush", Qt::QueuedConnection);
  });
}

void Bridge::attach(QWebEnginePage* page) { page_ = page; }

void Bridge::emit_event(const std::string& name, const Json& payload) { queue_->push(event_message(name, payload)); }

void Bridge::flush() {
  guard_main("bridge flush", [&] {
    for (auto& item : queue_->drain()) emit message(QString::fromStdString(item));
  });
}

void Bridge::invoke(const QString& name, const QString& args_json, int call_id) {
  guard_main("bridge invoke", [&] {
    const std::string command = name.toStdString();
    // The reply exists before any check, so every path settles the call, early returns included: a
    // CommandReply dropped unanswered rejects on its own.
    CommandReply reply(queue_, call_id, command);

    // QWebChannel does not say which frame called, so the whole page must be ours.
    if (page_ == nullptr || !is_own_origin(page_->url())) {
      reply.reject("command " + command + " is not allowed from this origin");
      return;
    }
    // Without a limit closure, every command gets kMaxJsonBytes.
    auto args = read_argument_object(command, args_json.toStdString(), limit_ ? limit_(command) : kMaxJsonBytes);
    if (!args) {
      reply.reject(args.error());
      return;
    }
    route(command, *args, reply);
  });
}

void Bridge::route(const std::string& name, const Json& args, const CommandReply& reply) {
  if (name.starts_with(kPluginCommandPrefix)) {
    if (!router_) {
      reply.reject(command_not_found(name));
      return;
    }
    CallOrigin origin{window_label_, page_->url().toString().toStdString(), true};
    // The callback holds a copy of the reply, which keeps the call open until the router answers.
    // If the router drops the callback unanswered, destroying the last copy rejects the call.
    router_->handle(origin, name, args, [reply](Result<Json> result) {
      if (result) {
        reply.resolve(*result);
      } else {
        reply.reject(result.error());
      }
    });
    return;
  }
  // A dispatch that returns false has left the reply untouched, so this rejection is the call's
  // only answer.
  if (dispatch_ && dispatch_(name, args, reply)) return;
  reply.reject(command_not_found(name));
}

}  // namespace ostrel::shell
