/*
 * Declares the top-level web view that also serves the App as a WindowHandle. The label and the
 * App come straight from fields, while the other handle queries and several Qt event hooks are
 * overridden. Window events go out through the EventSink given at construction.
 */
#pragma once
// The window "main": a top-level web view with the window settings of the configuration.
#include <QWebEngineView>
#include <functional>

#include "shell/app.hpp"
#include "shell/builder.hpp"

namespace ostrel::shell {

class MainWindow : public QWebEngineView, public WindowHandle {
  Q_OBJECT
 public:
  using EventSink = std::function<void(WindowHandle&, WindowEvent)>;

  MainWindow(App& app, const WindowConfig& config, EventSink events);
  ~MainWindow() override;

  const std::string& label() const override { return label_; }
  App& app() override { return app_; }
  bool is_minimized() const override;
  bool is_visible() const override;
  void unminimize() override;
  void show() override;
  void set_focus() override;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  void follow_exposure();

  App& app_;
  std::string label_;
  bool zoom_hotkeys_enabled_;
  EventSink events_;
};

}  // namespace ostrel::shell
