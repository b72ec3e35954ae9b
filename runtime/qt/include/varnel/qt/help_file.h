#pragma once

#include <map>
#include <optional>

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

private:
    std::map<int, HelpTopic> topics_;
};

}  // namespace varnel::qt
