// Help viewer windows over our HTML pages: a QTextBrowser with Back, Forward and Home, one window
// per help file, reused when the same file is shown again.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <map>
#include <string>

#include "platform/ui/help.h"

class QAction;
class QTextBrowser;

namespace plat {

class HelpViewer final : public QMainWindow {
    Q_OBJECT
  public:
    // home: the page the viewer opens on and returns to with Home.
    explicit HelpViewer(const QString& home, QWidget* parent = nullptr);
    void show_page(const QString& path);
    QTextBrowser* browser() const { return browser_; }
    QUrl home() const { return home_; }
    QAction* back_action() const { return back_; }
    QAction* forward_action() const { return forward_; }
    QAction* home_action() const { return home_action_; }

  private:
    void update_title();

    QTextBrowser* browser_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* home_action_ = nullptr;
    QUrl home_;
};

class QtHelp final : public HelpSystem {
  public:
    ~QtHelp() override;
    void show(const std::string& page) override;
    void close_all() override;
    // The open viewer of a page's file, or null.
    HelpViewer* viewer_of(const std::string& page) const;
    int open_count() const;

  private:
    static void attach_to_modal(HelpViewer* v);
    std::map<std::string, QPointer<HelpViewer>> viewers_;  // by canonical file path
};

}  // namespace plat
