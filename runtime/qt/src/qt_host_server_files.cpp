// The file box of a program whose files are on a server (file_home.h): the server's files
// of the kind asked for, in a list, and a box for the name; the same questions as the
// local file box (a name that exists is replaced only when the person says so).
#include <varnel/qt/qt_host.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <varnel/file_home.h>
#include <varnel/status.h>

#include "qt_host_p.h"

namespace varnel::qt {

int QtHost::server_filebox(int kind, const std::string& title, const std::string& mask,
                           std::string& name, WindowId owner) {
    FileHome& home = *file_home();
    const bool opening = kind == filebox_kind::open;
    QDialog dlg(window_widget(owner) ? window_widget(owner) : main_.data());
    dlg.setWindowTitle(qs(title));
    dlg.setObjectName(QStringLiteral("filebox"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* where = new QLabel(&dlg);
    where->setObjectName(QStringLiteral("where"));
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("files"));
    auto* edit = new QLineEdit(&dlg);
    edit->setObjectName(QStringLiteral("fileNameEdit"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(opening ? QObject::tr("&Open") : QObject::tr("&Save"));
    layout->addWidget(where);
    layout->addWidget(list);
    layout->addWidget(new QLabel(QObject::tr("File &name:"), &dlg));
    layout->addWidget(edit);
    layout->addWidget(buttons);
    dlg.resize(420, 380);

    // The server's files of the kind asked for ("*.CPR", or several split by ';'); a server
    // that cannot be reached is told in the line above the list.
    QStringList names;
    try {
        for (const QString& pattern :
             qs(mask.empty() ? "*" : mask).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            for (const std::string& n : home.names(pattern.trimmed().toStdString()))
                if (!names.contains(qs(n))) names << qs(n);
        where->setText(QObject::tr("Files on %1:").arg(qs(home.where())));
    } catch (const StoreError& e) {
        where->setText(qs(e.what()));
    }
    names.sort();
    list->addItems(names);
    if (!name.empty()) edit->setText(qs(bare_name(name)));
    connect(list, &QListWidget::currentTextChanged, edit, &QLineEdit::setText);
    connect(list, &QListWidget::itemActivated, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    connect(&dlg, &QDialog::finished, this, [this] {
        if (observer_) observer_->wait_over();
    });
    edit->setFocus();

    for (;;) {
        if (observer_) {
            HostObserver::WaitInfo info;
            info.kind = HostObserver::Wait::file_dialog;
            info.widget = &dlg;
            info.filebox_kind = kind;
            observer_->waiting(info);
        }
        QString chosen = edit->text().trimmed();
        if (dlg.exec() != QDialog::Accepted || (chosen = edit->text().trimmed()).isEmpty()) {
            if (observer_) observer_->filebox_answered(kind, title, mask, nullptr);
            return status::cancelled;
        }
        chosen = qs(bare_name(chosen.toStdString()));
        // A new name gets the kind's ending, as the local file box gives it.
        if (!opening && !chosen.contains(QLatin1Char('.')) && mask.rfind("*.", 0) == 0 &&
            mask.find(';') == std::string::npos)
            chosen += qs(mask.substr(1));
        // As in the local file box, any file of the server may be named, of the kind shown
        // or not: the program tells what it is when it opens it.
        bool exists = names.contains(chosen);
        if (!exists) {
            try {
                exists = !home.names(chosen.toStdString()).empty();
            } catch (const StoreError&) {
            }
        }
        if (opening && !exists) {
            QMessageBox::warning(&dlg, qs(title),
                                 QObject::tr("%1 is not on %2.").arg(chosen, qs(home.where())));
            continue;
        }
        if (!opening && exists && !replace_asked(dlg, title, chosen)) continue;
        name = chosen.toStdString();
        if (observer_) observer_->filebox_answered(kind, title, mask, &name);
        return status::done;
    }
}

}  // namespace varnel::qt
