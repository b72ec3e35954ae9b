#include "pdf_pages.h"

#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <QIODevice>
#include <QPdfWriter>

#include <varnel/qt/card_printer.h>
#include <varnel/qt/number_format.h>
#include <varnel/qt/paper.h>

#include "../exit_codes.h"
#include "../say.h"

namespace varnel::cli {
namespace {

// What the PDF writer writes, handed on to the output as it comes.
class OutputDevice : public QIODevice {
  public:
    explicit OutputDevice(Output& out) : out_(out) {}
    const std::string& problem() const { return problem_; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (!problem_.empty()) return -1;
        try {
            out_.write(std::string_view(data, static_cast<std::size_t>(size)));
        } catch (const Failure& e) {
            problem_ = e.what();
            return -1;
        }
        return size;
    }

  private:
    Output& out_;
    std::string problem_;
};

// Qt's own start, once, on the offscreen platform: nothing of it is shown.
void start_qt() {
    if (QGuiApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "vrn21";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

std::string draw_pdf(const PrintJob& job, Output& out) {
    start_qt();
    OutputDevice device(out);
    device.open(QIODevice::WriteOnly);
    int drawn = 0;
    {
        QPdfWriter writer(&device);
        // As a QPrinter of high resolution writes a PDF file, the windows' way to one.
        writer.setResolution(1200);
        writer.setPageSize(qt::locale_paper());
        if (!job.name.empty()) writer.setTitle(QString::fromStdString(job.name));
        Progress progress("printing");
        drawn =
            qt::draw_print_job(writer, job, qt::NumberFormat::system(),
                               [&progress](int done, int pages) { progress.update(done, pages); });
    }
    device.close();
    if (!device.problem().empty()) return device.problem();
    if (drawn < 0) return out.path() + " cannot be written: its pages could not be drawn.";
    return {};
}

}  // namespace varnel::cli
