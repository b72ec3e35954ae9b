#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include <varnel/qt/help_file.h>

class QLineEdit;
class QTextBrowser;
class QToolButton;

namespace varnel::qt::detail {

// The program's help viewer: one window with Back, Forward and Contents, a search box and
// the page. A page is a topic, the contents (every topic of the file, linked) or the
// topics a search found. Back and Forward step through the pages shown, as in a browser.
class HelpViewer : public QWidget {
  public:
    explicit HelpViewer(QWidget* parent);

    // Reads the help file (again) from path; its name is what the page says when the file
    // cannot be read.
    void set_file(const QString& path, const QString& name);
    // Shows the topic of context as a new page.
    void show_topic(int context);
    void show_contents();
    void show_search(const QString& words);
    void back();
    void forward();

    int context() const;  // the topic shown, or the last topic shown
    QTextBrowser* page() const { return page_; }
    QLineEdit* search_box() const { return search_; }
    QToolButton* back_button() const { return back_; }
    QToolButton* forward_button() const { return forward_; }
    QToolButton* contents_button() const { return contents_; }

  private:
    struct Page {
        enum class Kind { topic, contents, search } kind = Kind::topic;
        int context = 0;
        QString words;
    };
    void go(const Page& page);
    void render(const Page& page);
    void link(const QUrl& url);
    void update_buttons();

    QTextBrowser* page_;
    QLineEdit* search_;
    QToolButton* back_;
    QToolButton* forward_;
    QToolButton* contents_;
    std::optional<HelpFile> file_;
    QString path_;
    QString name_;
    std::vector<Page> history_;
    std::size_t at_ = 0;
    int last_topic_ = 0;
};

}  // namespace varnel::qt::detail
