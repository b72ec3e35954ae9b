#include <varnel/qt/qt_host.h>

#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <varnel/file_home.h>
#include <varnel/qt/card_printer.h>
#include <varnel/qt/card_view.h>
#include <varnel/qt/paper.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>

#include "print_queue.h"
#include "qt_host_p.h"

namespace varnel::qt {

// The file list's columns show their texts whole ("20.0 KiB", "SQLite3 database", the
// date with its time): each column gets the width its longest text needs once the folder
// is read, and the dialog grows, within the screen, until they all fit beside the name.
void QtHost::fit_file_columns(QFileDialog& dlg) {
    dlg.resize(std::max(dlg.width(), 760), std::max(dlg.height(), 460));
    auto* model = dlg.findChild<QFileSystemModel*>();
    auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!model || !tree) return;
    QPointer<QFileDialog> guard(&dlg);
    const auto fit = [guard, tree] {
        if (!guard) return;
        QHeaderView* header = tree->header();
        int needed = 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const int wide = std::max(static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(c),
                                      header->sectionSizeHint(c));
            header->resizeSection(c, wide);
            needed += wide;
        }
        const int missing = needed - tree->viewport()->width();
        if (missing <= 0) {
            // Room to spare goes to the names.
            header->resizeSection(0, header->sectionSize(0) - missing);
            return;
        }
        QRect room = guard->screen() ? guard->screen()->availableGeometry() : QRect();
        int width = guard->width() + missing + 8;
        if (room.isValid()) width = std::min(width, room.width());
        guard->resize(width, guard->height());
        if (room.isValid() && guard->frameGeometry().right() > room.right())
            guard->move(std::max(room.left(), room.right() - guard->frameGeometry().width()),
                        guard->y());
    };
    connect(model, &QFileSystemModel::directoryLoaded, &dlg, [fit] { QTimer::singleShot(0, fit); });
    connect(model, &QFileSystemModel::layoutChanged, &dlg, [fit] { QTimer::singleShot(0, fit); });
}

bool QtHost::replace_asked(QWidget& over, const std::string& title, const QString& name) {
    QMessageBox ask(QMessageBox::Question, qs(title),
                    QObject::tr("%1 already exists.\nDo you want to replace it?").arg(name),
                    QMessageBox::Yes | QMessageBox::No, &over);
    ask.setObjectName(QStringLiteral("replace-question"));
    ask.setDefaultButton(QMessageBox::No);
    connect(&ask, &QDialog::finished, this, [this] {
        if (observer_) observer_->wait_over();
    });
    if (observer_) {
        HostObserver::WaitInfo info;
        info.kind = HostObserver::Wait::question;
        info.widget = &ask;
        observer_->waiting(info);
    }
    return ask.exec() == QMessageBox::Yes;
}

int QtHost::filebox(int kind, const std::string& title, const std::string& mask, std::string& name,
                    WindowId owner) {
    if (file_home()) return server_filebox(kind, title, mask, name, owner);
    QFileDialog dlg(window_widget(owner) ? window_widget(owner) : main_.data(), qs(title));
    dlg.setObjectName(QStringLiteral("filebox"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::DontConfirmOverwrite);  // asked below, in our own words
    const bool opening = kind == filebox_kind::open;
    dlg.setAcceptMode(opening ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(opening ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QString m = qs(mask);
    if (!m.isEmpty()) {
        // "*.CPR" also finds "x.cpr": file names differ in case here, not where the files came
        // from.
        QStringList patterns = m.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QStringList both;
        for (const QString& p : patterns) {
            both << p;
            if (p.toLower() != p) both << p.toLower();
        }
        dlg.setNameFilters({QStringLiteral("%1 (%2)").arg(m, both.join(QLatin1Char(' '))),
                            QObject::tr("All files (*)")});
        if (!opening && patterns.size() == 1 && patterns[0].startsWith(QLatin1String("*.")))
            dlg.setDefaultSuffix(patterns[0].mid(2));
    }
    if (!name.empty()) dlg.selectFile(qs(name));
    connect(&dlg, &QDialog::finished, this, [this] {
        if (observer_) observer_->wait_over();
    });
    fit_file_columns(dlg);

    for (;;) {
        if (observer_) {
            HostObserver::WaitInfo info;
            info.kind = HostObserver::Wait::file_dialog;
            info.widget = &dlg;
            info.filebox_kind = kind;
            observer_->waiting(info);
        }
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
            if (observer_) observer_->filebox_answered(kind, title, mask, nullptr);
            return status::cancelled;
        }
        const QString path = dlg.selectedFiles().first();
        // Declining goes back to the file dialog, to choose another name or cancel.
        if (!opening && QFileInfo::exists(path) &&
            !replace_asked(dlg, title, QFileInfo(path).fileName()))
            continue;
        const std::string chosen = path.toStdString();
        name = chosen;
        if (observer_) observer_->filebox_answered(kind, title, mask, &chosen);
        return status::done;
    }
}

int QtHost::printbox(WindowId owner) {
    // Every job starts from the printer's own settings (copies, orientation, range): only
    // the printer chosen last, or the PDF file named last, carries over.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    if (!last_printer_.isEmpty() && printers.contains(last_printer_)) {
        printer->setPrinterName(last_printer_);
    } else if (last_printer_.isEmpty() && !last_pdf_.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(last_pdf_);
    }
    if (printers.isEmpty()) {
        // No printer is set up: the dialog can only write a PDF file, in the home folder.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(!last_pdf_.isEmpty()
                                       ? last_pdf_
                                       : QDir::home().filePath(QStringLiteral("Varnel cards.pdf")));
    }
    // The paper offered: the printer's own default, or the locale's for a PDF file.
    const QPageSize offered_paper = default_paper(*printer);
    printer->setPageSize(offered_paper);
    const auto target = [](const QPrinter& p) {
        return p.outputFormat() == QPrinter::PdfFormat ? QString() : p.printerName();
    };
    const QString offered_target = target(*printer);
    printer_ = std::move(printer);
    printer_chosen_ = false;

    QPrintDialog dlg(printer_.get(), window_widget(owner) ? window_widget(owner) : main_.data());
    dlg.setObjectName(QStringLiteral("printbox"));
    // Any pages of the job can be chosen; pages past its end are simply not there.
    dlg.setOptions(dlg.options() | QAbstractPrintDialog::PrintPageRange);
    dlg.setMinMax(1, 9999);
    dlg.setFromTo(0, 0);
    // The print system's own "Pages" field rejects every range here ("Invalid Pages
    // Definition"); "Pages from ... to ..." is the range the dialog offers.
    for (const char* broken : {"pagesRadioButton", "pagesLineEdit"})
        if (QWidget* w = dlg.findChild<QWidget*>(QLatin1String(broken))) w->setVisible(false);
    if (printers.isEmpty()) {
        auto* note =
            new QLabel(QObject::tr("No printer is set up: the cards will go to a PDF file."), &dlg);
        note->setObjectName(QStringLiteral("no-printer"));
        note->setWordWrap(true);
        QFont bold = note->font();
        bold.setBold(true);
        note->setFont(bold);
        if (auto* box = qobject_cast<QBoxLayout*>(dlg.layout())) box->insertWidget(0, note);
    }
    connect(&dlg, &QDialog::finished, this, [this] {
        if (observer_) observer_->wait_over();
    });
    if (observer_) {
        HostObserver::WaitInfo info;
        info.kind = HostObserver::Wait::print_dialog;
        info.widget = &dlg;
        observer_->waiting(info);
    }
    const int answer_code = dlg.exec();
    // The dialog is gone from the screen before anything is printed: what lay below it is
    // drawn again now, not when the job is done.
    dlg.hide();
    keep_screen_drawn(true);
    if (answer_code != QDialog::Accepted) {
        if (observer_) observer_->printbox_answered(nullptr);
        return status::cancelled;
    }
    printer_chosen_ = true;
    // The dialog keeps the paper of the printer shown first when another printer, or a
    // PDF file, is chosen: unless the person chose a paper, the one chosen takes its own.
    if (target(*printer_) != offered_target &&
        printer_->pageLayout().pageSize().isEquivalentTo(offered_paper))
        printer_->setPageSize(default_paper(*printer_));
    const bool pdf = printer_->outputFormat() == QPrinter::PdfFormat;
    last_printer_ = pdf ? QString() : printer_->printerName();
    if (pdf) last_pdf_ = printer_->outputFileName();
    const std::string answer =
        (pdf ? printer_->outputFileName() : printer_->printerName()).toStdString();
    if (observer_) observer_->printbox_answered(&answer);
    return status::done;
}

int QtHost::print(const PrintJob& job) {
    std::string problem;
    if (!printer_ || !printer_chosen_) {
        problem = "no printer was chosen for the job";
    } else {
        const bool queue = printer_->outputFormat() == QPrinter::NativeFormat;
        if (queue) problem = detail::queue_problem(printer_->printerName());
        if (problem.empty()) {
            const int drawn = draw_print_job(*printer_, job, format_, [this](int done, int pages) {
                show_pages_printed(done, pages);
                keep_screen_drawn();
            });
            const bool any_pages = job.page_count() > 0;
            if (drawn < 0)
                problem = queue ? "the printer " + printer_->printerName().toStdString() +
                                      " cannot be reached"
                                : "the file " + printer_->outputFileName().toStdString() +
                                      " cannot be written";
            else if (drawn == 0 && any_pages)
                problem = "the pages chosen are not in the job";
            else if (drawn > 0 && printer_->printerState() == QPrinter::Error)
                problem = "the printer reports an error";
            else if (drawn > 0 && queue)
                problem = detail::submission_problem();
            else if (drawn > 0 && !QFileInfo(printer_->outputFileName()).size())
                problem = "the file " + printer_->outputFileName().toStdString() + " is empty";
        }
    }
    end_job_on_screen();
    if (observer_) observer_->job_printed(job, problem.empty() ? nullptr : &problem);
    return problem.empty() ? status::done : status::failed;
}

// The progress cards kept up for a job show the share of its pages put on paper, in their
// number (the card's first number object).
void QtHost::show_pages_printed(int done, int pages) {
    const int percent = static_cast<int>(text::divide(done, pages) * 100.0);
    for (const QPointer<CardWindow>& w : lingering_) {
        if (!w || !w->on_paper || !w->shown) continue;
        Card& card = *w->on_paper;
        for (const ObjectDef& o : card.def().objects) {
            if (o.hidden ||
                (o.kind != Kind::short_int && o.kind != Kind::long_int && o.kind != Kind::real))
                continue;
            if (static_cast<int>(card.number(o.name)) != percent) {
                card.set_number(o.name, percent);
                w->shown->load(card);
            }
            break;
        }
    }
}

// The job is on paper (or could not be): the progress cards kept up for it go, input is
// taken again, and the cards below show what they now hold.
void QtHost::end_job_on_screen() {
    job_open_ = false;
    for (const QPointer<CardWindow>& w : lingering_) {
        if (!w) continue;
        w->hide();
        w->deleteLater();
    }
    lingering_.clear();
    redraw_changed_cards();
    keep_screen_drawn(true);
}

void QtHost::print_started(const PrintJob& job) {
    job_open_ = true;  // until print: the screen is kept drawn, input is refused
    if (observer_) observer_->job_started(job);
}

void QtHost::card_placed(const PrintJob& job) {
    if (observer_) observer_->card_placed(job);
}

void QtHost::message_box(const std::string& caption, const std::string& text, MessageIcon icon) {
    if (observer_) observer_->message_box_shown(caption, text, icon);
    // A stop and an error show the same critical icon.
    const QMessageBox::Icon i =
        icon == MessageIcon::information ? QMessageBox::Information : QMessageBox::Critical;
    QMessageBox box(i, qs(caption), qs(text), QMessageBox::Ok, main_.data());
    box.setObjectName(QStringLiteral("msgbox"));
    connect(&box, &QDialog::finished, this, [this] {
        if (observer_) observer_->wait_over();
    });
    if (observer_) {
        HostObserver::WaitInfo info;
        info.kind = HostObserver::Wait::message_box;
        info.widget = &box;
        observer_->waiting(info);
    }
    box.exec();
}

void QtHost::focus_requested(const Card& card, const std::string& object) {
    if (observer_) observer_->focus_requested(card, object);
}

}  // namespace varnel::qt
