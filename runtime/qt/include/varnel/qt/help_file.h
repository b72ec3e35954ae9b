#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QString>

namespace varnel::qt {

// The program's help file: UTF-8 text made of topics. A line
//
//     @topic <number> <title>
//
// starts a topic with that context number and title; the lines up to the next such line
// (or the end of the file) are its body, in simple HTML (paragraphs, lists, <b>, <i>,
// tables). A link <a href="topic:20">...</a> opens topic 20. Lines before the first
// topic are ignored, so the file may begin with a comment. A number that appears twice
// keeps its first topic.
struct HelpTopic {
    int context = 0;
    QString title;
    QString body;  // HTML
};

class HelpFile {
  public:
    static HelpFile parse(const QString& text);
    // Reads a file; nothing when it cannot be read.
    static std::optional<HelpFile> load(const QString& path);

    const HelpTopic* topic(int context) const;
    const std::map<int, HelpTopic>& topics() const { return topics_; }
    // The context numbers in the order their topics stand in the file (the contents).
    const std::vector<int>& order() const { return order_; }
    // The topics, in file order, whose title or text holds every word of words (letter
    // case ignored; markup is not text). Nothing for words without a word.
    std::vector<int> search(const QString& words) const;
    // A topic's text without its markup.
    static QString plain_text(const HelpTopic& topic);

  private:
    std::map<int, HelpTopic> topics_;
    std::vector<int> order_;
};

}  // namespace varnel::qt
