#include "help_viewer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace varnel::qt::detail {

namespace {

QToolButton* tool_button(const QString& text, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(false);
    return b;
}

// A few words of a topic around the first place it holds one of the words looked for.
QString snippet(const QString& text, const QStringList& words) {
    qsizetype at = -1;
    for (const QString& w : words) {
        const qsizetype i = text.indexOf(w, 0, Qt::CaseInsensitive);
        if (i >= 0 && (at < 0 || i < at)) at = i;
    }
    if (at < 0) at = 0;
    const qsizetype from = std::max<qsizetype>(0, at - 40);
    QString s = text.mid(from, 140).simplified();
    if (from > 0) s.prepend(QStringLiteral("... "));
    if (from + 140 < text.size()) s.append(QStringLiteral(" ..."));
    return s;
}

}  // namespace

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("help-viewer"));
    back_ = tool_button(tr("< &Back"), tr("The page shown before"), this);
    back_->setObjectName(QStringLiteral("help-back"));
    forward_ = tool_button(tr("&Forward >"), tr("The page shown after"), this);
    forward_->setObjectName(QStringLiteral("help-forward"));
    contents_ = tool_button(tr("&Contents"), tr("Every topic of the help"), this);
    contents_->setObjectName(QStringLiteral("help-contents"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("help-search"));
    search_->setPlaceholderText(tr("Search help"));
    search_->setToolTip(tr("Type words and press Enter to find the topics that hold them"));
    search_->setClearButtonEnabled(true);
    page_ = new QTextBrowser(this);
    page_->setObjectName(QStringLiteral("help-page"));
    page_->setOpenLinks(false);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(back_);
    bar->addWidget(forward_);
    bar->addWidget(contents_);
    bar->addSpacing(12);
    bar->addWidget(search_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addLayout(bar);
    layout->addWidget(page_, 1);

    connect(back_, &QToolButton::clicked, this, [this] { back(); });
    connect(forward_, &QToolButton::clicked, this, [this] { forward(); });
    connect(contents_, &QToolButton::clicked, this, [this] { show_contents(); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { show_search(search_->text()); });
    connect(page_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { link(url); });
    resize(560, 480);
    update_buttons();
}

void HelpViewer::set_file(const QString& path, const QString& name) {
    path_ = path;
    name_ = name;
    file_ = HelpFile::load(path);
}

void HelpViewer::show_topic(int context) {
    go({Page::Kind::topic, context, {}});
}
void HelpViewer::show_contents() {
    go({Page::Kind::contents, 0, {}});
}
void HelpViewer::show_search(const QString& words) {
    go({Page::Kind::search, 0, words.simplified()});
}

int HelpViewer::context() const {
    return last_topic_;
}

void HelpViewer::go(const Page& page) {
    // A new page drops the pages one could go forward to, as in a browser.
    if (!history_.empty()) history_.resize(at_ + 1);
    history_.push_back(page);
    at_ = history_.size() - 1;
    render(page);
}

void HelpViewer::back() {
    if (at_ == 0 || history_.empty()) return;
    render(history_[--at_]);
}

void HelpViewer::forward() {
    if (at_ + 1 >= history_.size()) return;
    render(history_[++at_]);
}

void HelpViewer::link(const QUrl& url) {
    if (url.scheme() != QLatin1String("topic")) return;
    if (url.path() == QLatin1String("contents")) {
        show_contents();
        return;
    }
    show_topic(url.path().toInt());
    // A search result opens its topic at the first word looked for.
    const QString find = QUrlQuery(url).queryItemValue(QStringLiteral("find"), QUrl::FullyDecoded);
    if (!find.isEmpty()) page_->find(find.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0));
}

void HelpViewer::render(const Page& page) {
    QString html;
    QString title = tr("Help");
    if (page.kind == Page::Kind::topic) last_topic_ = page.context;
    if (!file_) {
        html = tr("<p>The help file <b>%1</b> cannot be found in %2.</p>")
                   .arg(name_.toHtmlEscaped(), QFileInfo(path_).absolutePath().toHtmlEscaped());
    } else if (page.kind == Page::Kind::topic) {
        if (const HelpTopic* topic = file_->topic(page.context)) {
            if (!topic->title.isEmpty()) title = topic->title;
            html = QStringLiteral("<h2>%1</h2>\n%2").arg(topic->title.toHtmlEscaped(), topic->body);
        } else {
            html = tr("<p>The help file <b>%1</b> has no topic for context %2.</p>")
                       .arg(name_.toHtmlEscaped())
                       .arg(page.context);
        }
    } else if (page.kind == Page::Kind::contents) {
        title = tr("Help contents");
        html = tr("<h2>Contents</h2>\n<ul>\n");
        for (const int context : file_->order())
            html += QStringLiteral("<li><a href=\"topic:%1\">%2</a></li>\n")
                        .arg(context)
                        .arg(file_->topic(context)->title.toHtmlEscaped());
        html += QStringLiteral("</ul>");
    } else {
        title = tr("Help: %1").arg(page.words);
        const std::vector<int> found = file_->search(page.words);
        const QStringList words = page.words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        html = tr("<h2>Topics holding \"%1\"</h2>\n").arg(page.words.toHtmlEscaped());
        if (found.empty()) {
            html += tr("<p>No topic holds every word of \"%1\". Try fewer words, or see the "
                       "<a href=\"topic:contents\">contents</a>.</p>")
                        .arg(page.words.toHtmlEscaped());
        } else {
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("find"), page.words);
            html += QStringLiteral("<ul>\n");
            for (const int context : found) {
                const HelpTopic* topic = file_->topic(context);
                QUrl url;
                url.setScheme(QStringLiteral("topic"));
                url.setPath(QString::number(context));
                url.setQuery(query);
                html += QStringLiteral("<li><a href=\"%1\">%2</a><br/>%3</li>\n")
                            .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                 topic->title.toHtmlEscaped(),
                                 snippet(HelpFile::plain_text(*topic), words).toHtmlEscaped());
            }
            html += QStringLiteral("</ul>");
        }
    }
    setWindowTitle(title);
    page_->setHtml(html);
    update_buttons();
}

void HelpViewer::update_buttons() {
    back_->setEnabled(at_ > 0 && !history_.empty());
    forward_->setEnabled(at_ + 1 < history_.size());
}

}  // namespace varnel::qt::detail
