/*
 * Shows HTML help pages in top-level windows and keeps one window for each file. A request turns
 * the page into a key, finds or creates the viewer under it, ties it to a running modal dialog if
 * there is one, and then brings it to the front. Viewers delete themselves when closed, so the map
 * holds guarded pointers that turn null, and its readers test for that.
 */
#include "platform/ui/help_viewer.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QTextBrowser>
#include <QToolBar>

namespace plat {

namespace {

QUrl page_url(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

// Resolves links, so two names of one file share a window. The canonical path is empty for a file
// that does not exist, and the absolute path then serves as the key.
std::string file_key(const std::string& page) {
    QFileInfo info(QString::fromStdString(page));
    QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toStdString();
}

}  // namespace

HelpViewer::HelpViewer(const QString& home, QWidget* parent)
    : QMainWindow(parent), home_(page_url(home)) {
    setObjectName("HelpViewer");
    setAttribute(Qt::WA_DeleteOnClose);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("HelpBrowser");
    browser_->setOpenExternalLinks(true);
    setCentralWidget(browser_);

    QToolBar* bar = addToolBar("Navigation");
    bar->setObjectName("HelpToolBar");
    bar->setMovable(false);
    back_ = bar->addAction("&Back", browser_, &QTextBrowser::backward);
    back_->setShortcut(QKeySequence::Back);
    forward_ = bar->addAction("&Forward", browser_, &QTextBrowser::forward);
    forward_->setShortcut(QKeySequence::Forward);
    home_action_ = bar->addAction("&Home", this, [this] { browser_->setSource(home_); });
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    // Connected before the first setSource below, so the opening page sets the window title too.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { update_title(); });
    resize(760, 620);
    browser_->setSource(home_);
}

void HelpViewer::show_page(const QString& path) {
    QUrl url = page_url(path);
    // Setting the source only when it differs keeps the reader's place and history when the same
    // page is asked for again.
    if (browser_->source() != url) browser_->setSource(url);
    show();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

// A page without a title shows its file name instead.
void HelpViewer::update_title() {
    QString t = browser_->documentTitle();
    setWindowTitle(t.isEmpty() ? QFileInfo(browser_->source().toLocalFile()).fileName() : t);
}

QtHelp::~QtHelp() {
    for (auto& [key, v] : viewers_) delete v.data();
}

void QtHelp::show(const std::string& page) {
    std::string key = file_key(page);
    QPointer<HelpViewer>& v = viewers_[key];
    // The entry is null on the first request and also after the user has closed the earlier
    // window, so both cases build a new viewer.
    if (!v) v = new HelpViewer(QString::fromStdString(page));
    attach_to_modal(v);
    v->show_page(QString::fromStdString(page));
}

// A modal dialog blocks every window but its own children: while one runs, the viewer becomes
// the dialog's window (above it, usable) and stands alone again when the dialog finishes.
void QtHelp::attach_to_modal(HelpViewer* v) {
    QWidget* modal = QApplication::activeModalWidget();
    // Nothing to do without a modal window, or when the viewer is that window or already belongs
    // to it.
    if (!modal || modal == v || modal->isAncestorOf(v)) return;
    // Read before setParent, which hides the window and may move it. The show at the end undoes
    // the hiding.
    const QRect at = v->geometry();
    const bool shown = v->isVisible();
    v->setParent(modal, Qt::Window);
    // A viewer already on screen stays where it is; a new one is placed by the window manager.
    if (shown) v->setGeometry(at);
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog) return;
    // The finished signal comes while the dialog still exists, so the viewer is released before
    // the dialog would delete it as a child. The single-shot connection keeps a reused dialog from
    // doing this again later.
    QPointer<HelpViewer> p = v;
    QObject::connect(
        dialog, &QDialog::finished, v,
        [p] {
            if (!p) return;
            const QRect g = p->geometry();
            const bool vis = p->isVisible();
            p->setParent(nullptr, Qt::Window);
            p->setGeometry(g);
            if (vis) p->show();
        },
        Qt::SingleShotConnection);
    if (shown) v->show();
}

void QtHelp::close_all() {
    for (auto& [key, v] : viewers_)
        if (v) v->close();
    viewers_.clear();
}

HelpViewer* QtHelp::viewer_of(const std::string& page) const {
    auto it = viewers_.find(file_key(page));
    return it == viewers_.end() ? nullptr : it->second.data();
}

// Entries of closed viewers stay in the map as null pointers, so its size would count too many.
int QtHelp::open_count() const {
    int n = 0;
    for (const auto& [key, v] : viewers_)
        if (v) ++n;
    return n;
}

}  // namespace plat
