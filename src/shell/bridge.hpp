#pragma once
// The page-to-host bridge: one object, registered on the page's QWebChannel as "ostrel".
// The page calls invoke(name, argsJson, callId); every answer and every host event leaves
// through the one `message` signal, in the order produced (see OutboundQueue).
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "shell/command_reply.hpp"
#include "shell/outbound_queue.hpp"
#include "shell/plugin_router.hpp"

class QWebEnginePage;

namespace ostrel::shell {

class Bridge : public QObject {
  Q_OBJECT
 public:
  // dispatch: the host's own commands; returns false when it does not know the name.
  using Dispatch = std::function<bool(const std::string& name, const Json& args, const CommandReply& reply)>;

  Bridge(std::string window_label, QObject* parent);

  // The page this bridge answers for: calls are accepted only while its main frame shows our own origin.
  void attach(QWebEnginePage* page);
  void set_dispatch(Dispatch dispatch) { dispatch_ = std::move(dispatch); }
  // The longest argument text per command name; kMaxJsonBytes for every call without one.
  void set_argument_limit(std::function<std::size_t(const std::string& name)> limit) { limit_ = std::move(limit); }
  void set_plugin_router(std::shared_ptr<PluginRouter> router) { router_ = std::move(router); }

  const std::shared_ptr<OutboundQueue>& queue() const { return queue_; }
  // Safe from any thread.
  void emit_event(const std::string& name, const Json& payload);

  Q_INVOKABLE void invoke(const QString& name, const QString& args_json, int call_id);

 signals:
  void message(const QString& json);

 private:
  Q_INVOKABLE void flush();
  void route(const std::string& name, const Json& args, const CommandReply& reply);

  std::string window_label_;
  QPointer<QWebEnginePage> page_;
  std::shared_ptr<OutboundQueue> queue_;
  Dispatch dispatch_;
  std::function<std::size_t(const std::string& name)> limit_;
  std::shared_ptr<PluginRouter> router_;
};

}  // namespace ostrel::shell
