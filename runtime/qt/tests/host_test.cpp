// The Qt host with real windows: card runs, modality, close boxes, focus, dialogs, sounds,
// help and F1.
#include <varnel/qt/qt_host.h>

#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QAudioDevice>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMediaDevices>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <varnel/money_text.h>
#include <varnel/qt/card_view.h>
#include <varnel/status.h>

#include "support.h"

using namespace varnel;
using varnel::qt::CardView;
using varnel::qt::HostObserver;
using varnel::qt::QtHost;

namespace {

// Records what the host reports and answers waits with the test's own input.
struct Observer : HostObserver {
    std::function<void(const WaitInfo&)> on_wait;
    std::vector<std::string> log;
    int beeps = 0;
    std::string run_focus;
    void waiting(const WaitInfo& info) override {
        if (on_wait) {
            const WaitInfo copy = info;
            QTimer::singleShot(0, [this, copy] { on_wait(copy); });
        }
    }
    void beeped() override { ++beeps; }
    int waits_over = 0;
    void wait_over() override { ++waits_over; }
    void run_started(const Card& card, const std::string& focus, unsigned) override {
        run_focus = focus;
        log.push_back("run " + card.name());
    }
    void sound_loaded(const std::string& file, bool loaded) override {
        log.push_back("sound " + file + (loaded ? " loaded" : " missing"));
    }
    void help_called(bool open, const std::string& file, int context) override {
        log.push_back(std::string(open ? "help open " : "help close ") + file + " " +
                      std::to_string(context));
    }
};

void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

// Puts a path into the file dialog's name box (the dialog goes to its folder) and presses
// Enter there, as the automation driver does.
void enter_path(QWidget* dialog, const QString& path) {
    auto* dlg = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(dlg, nullptr);
    dlg->selectFile(path);
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Return);
}

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host.set_observer(&observer);
        host.set_number_format(qt::NumberFormat{});
        qt::MainWindowSpec spec;
        spec.title = QStringLiteral("Host test");
        spec.menus = {{QStringLiteral("&File"),
                       {QStringLiteral("&Open"), QStringLiteral("-"), QStringLiteral("E&xit")}}};
        spec.show = qt::ShowState::normal;
        ASSERT_EQ(host.create_main_window(spec), 1);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.main_window()));
    }

    WindowId open(unsigned style, Rect rect = {20, 30, 460, 320}, Point origin = {4, 4},
                  WindowId parent = 1) {
        return host.open_window(parent, WindowSpec{"Test window", style, rect, origin});
    }
    QWidget* object(WindowId w, const char* name) { return host.card_view(w)->widget(name); }

    QtHost host;
    Observer observer;
    std::shared_ptr<const CardDef> def = qthost_test::fixture_card("TestCard");
    std::shared_ptr<const CardDef> msg_def = qthost_test::fixture_card("MsgCard");
    Card card{def};
    Card msg{msg_def};
};

// The money format the host shows fields in is the one the flows write amounts into
// texts with.
TEST_F(HostTest, TheFlowsWriteAmountsInTheHostsMoneyFormat) {
    qt::NumberFormat german;
    german.thousands = QStringLiteral(".");
    german.decimal = QStringLiteral(",");
    host.set_number_format(german);
    EXPECT_EQ(money_text(123456789), "1.234.567,89");
    EXPECT_EQ(german.money(1234567.89).toStdString(), money_text(123456789));
    host.set_number_format(qt::NumberFormat{});
    EXPECT_EQ(money_text(123456789), "1,234,567.89");
}

TEST_F(HostTest, RunEndsOnAClickAndHandsTheTypedValuesBack) {
    card.set_text("Name", "Old");
    const WindowId w = open(window_style::caption | window_style::close_box);
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        ASSERT_EQ(info.kind, HostObserver::Wait::card_run);
        EXPECT_EQ(qobject_cast<QLineEdit*>(object(w, "Name"))->text(),
                  QStringLiteral("Old"));  // shown first
        info.view->empty_entry("Name");
        QTest::keyClicks(object(w, "Name"), QStringLiteral("Zed"));
        QTest::keyClicks(object(w, "Date"), QStringLiteral("12311999"));
        click(object(w, "NextBtn"));
    };
    const Event e = host.run_card(w, card);
    EXPECT_EQ(e, Event::button("TestCard", "NextBtn"));
    EXPECT_EQ(card.text("Name"), "Zed");
    EXPECT_EQ(card.text("Date"), "12-31-1999");
    EXPECT_EQ(host.running_card(), nullptr);
}

TEST_F(HostTest, EnterEndsNoRunOfACardWithoutDefaultAndEscGivesTheEmptyEvent) {
    const WindowId w = open(window_style::caption);
    int step = 0;
    observer.on_wait = [&](const HostObserver::WaitInfo&) {
        QTest::keyClick(object(w, "Name"), Qt::Key_Return);
        object(w, "OkBtn")->setFocus();
        QTest::keyClick(object(w, "OkBtn"), Qt::Key_Return);  // not even on a focused button
        QTest::keyClick(object(w, "OkBtn"), Qt::Key_Enter);
        QTimer::singleShot(0, [&] {
            step = host.running_card() ? 1 : -1;
            QTest::keyClick(object(w, "Name"), Qt::Key_Escape);
        });
    };
    const Event e = host.run_card(w, card);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(e.kind, Event::Kind::empty);
}

// Enter presses the card's default button; in a box of several lines it breaks the line.
TEST_F(HostTest, EnterPressesTheDefaultButton) {
    const WindowId m = open(window_style::icon_information, {137, 139, 436, 212}, {46, 13});
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        QTest::keyClick(info.widget->focusWidget(), Qt::Key_Return);
    };
    EXPECT_EQ(host.run_card(m, msg), Event::button("UserMsgCard", "MsgOkBtn"));
    host.close_window(m);

    auto with_default = std::make_shared<CardDef>(*def);
    with_default->default_button = "OkBtn";
    Card c{with_default};
    const WindowId w = open(window_style::caption);
    bool notes_took_it = false;
    observer.on_wait = [&](const HostObserver::WaitInfo&) {
        QWidget* notes = object(w, "Notes");
        notes->setFocus();
        QTest::keyClicks(notes, QStringLiteral("one"));
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, QStringLiteral("two"));
        notes_took_it = host.running_card() != nullptr;
        QTest::keyClick(object(w, "Name"), Qt::Key_Enter);
    };
    EXPECT_EQ(host.run_card(w, c), Event::button("TestCard", "OkBtn"));
    EXPECT_TRUE(notes_took_it);
    EXPECT_EQ(c.text("Notes"), "one\ntwo");
}

// The button that has the keyboard when a card opens shows its focus frame at once, not
// only after the first Tab.
TEST_F(HostTest, TheFocusIsShownAsTheRunStarts) {
    const WindowId m = open(window_style::caption);
    card.choose_object("OkBtn");
    QImage shown;
    QImage plain;
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        QWidget* ok = object(m, "OkBtn");
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == info.widget; }));
        EXPECT_TRUE(ok->hasFocus());
        shown = ok->grab().toImage();
        info.widget->setAttribute(Qt::WA_KeyboardFocusChange, false);  // as after a click
        plain = ok->grab().toImage();
        QTest::keyClick(ok, Qt::Key_Escape);
    };
    host.run_card(m, card);
    ASSERT_FALSE(shown.isNull());
    EXPECT_NE(shown, plain);
}

TEST_F(HostTest, AButtonsMnemonicClicksIt) {
    const WindowId w = open(window_style::icon_information, {137, 139, 436, 212}, {46, 13});
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        // Shortcuts go to the active window; activation comes through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == info.widget; }));
        QWidget* keyboard = info.widget->focusWidget();  // keys go where the focus is
        ASSERT_NE(keyboard, nullptr);
        QTest::keyClick(keyboard, Qt::Key_O, Qt::AltModifier);  // " &OK"
        // A mnemonic clicks its button the way a click looks: pressed, then released.
        if (!QTest::qWaitFor([&] { return observer.waits_over == 1; })) {
            ADD_FAILURE() << "the mnemonic did not end the run";
            QTest::keyClick(keyboard, Qt::Key_Escape);
        }
    };
    EXPECT_EQ(host.run_card(w, msg), Event::button("UserMsgCard", "MsgOkBtn"));
}

TEST_F(HostTest, CloseBoxEndsTheRunOnlyWhenTheWindowHasOne) {
    const WindowId boxed = open(window_style::caption | window_style::close_box);
    observer.on_wait = [&](const HostObserver::WaitInfo& info) { info.widget->close(); };
    EXPECT_EQ(host.run_card(boxed, card).kind, Event::Kind::close);
    EXPECT_TRUE(host.window_widget(boxed)->isVisible());  // the flow closes it, not the box
    host.close_window(boxed);

    const WindowId bare = open(window_style::caption);
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        info.widget->close();
        QTimer::singleShot(0, [&] { click(object(bare, "OkBtn")); });
    };
    EXPECT_EQ(host.run_card(bare, card), Event::button("TestCard", "OkBtn"));
}

TEST_F(HostTest, ChosenObjectHasTheFocusWhenTheRunStarts) {
    const WindowId w = open(window_style::caption);
    card.choose_object("Amount");
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        EXPECT_EQ(info.view->focused_object(), "Amount");
        click(object(w, "OkBtn"));
    };
    host.run_card(w, card);
    EXPECT_EQ(observer.run_focus, "Amount");
    // Without a request the first object of the keyboard order has it.
    Card other{def};
    const WindowId w2 = open(window_style::caption);
    observer.on_wait = [&](const HostObserver::WaitInfo&) { click(object(w2, "OkBtn")); };
    host.run_card(w2, other);
    EXPECT_EQ(observer.run_focus, "Name");
}

TEST_F(HostTest, ClicksOnOtherWindowsBeepAndAreIgnoredWhileACardRuns) {
    const WindowId below = open(window_style::caption);
    host.draw_card(below, card);
    const WindowId top =
        open(window_style::icon_information, {137, 139, 436, 212}, {46, 13}, below);
    bool below_clicked = false;
    QObject::connect(host.card_view(below), &CardView::button_clicked,
                     [&] { below_clicked = true; });
    observer.on_wait = [&](const HostObserver::WaitInfo&) {
        click(object(below, "OkBtn"));
        click(host.main_window()->centralWidget());
        QTimer::singleShot(0, [&] { click(object(top, "MsgOkBtn")); });
    };
    const Event e = host.run_card(top, msg);
    EXPECT_EQ(e, Event::button("UserMsgCard", "MsgOkBtn"));
    EXPECT_EQ(observer.beeps, 2);
    EXPECT_FALSE(below_clicked);
    // Keys for the window below wait as well.
    observer.on_wait = [&](const HostObserver::WaitInfo&) {
        QTest::keyClicks(object(below, "Name"), QStringLiteral("typed"));
        QTimer::singleShot(0, [&] { click(object(top, "MsgOkBtn")); });
    };
    host.run_card(top, msg);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(object(below, "Name"))->text().isEmpty());
    // With no run, the window below takes clicks again.
    click(object(below, "OkBtn"));
    EXPECT_TRUE(below_clicked);
}

TEST_F(HostTest, WindowsOpenAtTheirRectangleAndGiveTheFocusBackWhenClosed) {
    const WindowId below =
        open(window_style::caption | window_style::close_box, {20, 30, 460, 320}, {4, 4});
    QWidget* bw = host.window_widget(below);
    const QPoint client = host.main_window()->centralWidget()->mapToGlobal(QPoint(20, 30));
    EXPECT_EQ(bw->geometry(), QRect(client, QSize(440, 290)));
    EXPECT_EQ(bw->windowTitle(), QStringLiteral("Test window"));
    host.draw_card(below, card);
    EXPECT_EQ(host.card_view(below)->pos(), QPoint(4, 4));
    object(below, "SSN")->setFocus();

    const WindowId msgw = open(window_style::icon_stop, {-29, 18, 270, 91}, {46, 13}, below);
    QWidget* mw = host.window_widget(msgw);
    EXPECT_TRUE(mw->windowFlags() & Qt::FramelessWindowHint);
    // In the card window's client coordinates.
    EXPECT_EQ(mw->geometry(), QRect(client + QPoint(-29, 18), QSize(299, 73)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return mw->geometry().topLeft() == bw->mapToGlobal(QPoint(-29, 18)); }));
    auto* icon = mw->findChild<QLabel*>(QStringLiteral("window-icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->geometry(), QRect(8, 12, 30, 30));
    observer.on_wait = [&](const HostObserver::WaitInfo&) { QTest::keyClick(mw, Qt::Key_Escape); };
    host.run_card(msgw, msg);
    EXPECT_EQ(host.card_view(msgw)->pos(), QPoint(46, 13));
    host.close_window(msgw);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == object(below, "SSN"); }));
}

// The window manager reads a window's smallest and largest size: the same size offers no
// resizing and no maximizing.
TEST_F(HostTest, CardWindowsKeepTheirSize) {
    for (const unsigned style : {window_style::caption | window_style::close_box,
                                 window_style::caption, window_style::icon_information, 0u}) {
        const WindowId w = open(style, {20, 30, 460, 320});
        QWidget* window = host.window_widget(w);
        EXPECT_EQ(window->minimumSize(), QSize(440, 290)) << style;
        EXPECT_EQ(window->maximumSize(), QSize(440, 290)) << style;
        window->resize(900, 700);
        EXPECT_EQ(window->size(), QSize(440, 290)) << style;
        EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint) << style;
        host.close_window(w);
    }
}

// The extent is the card as printed: on screen the card reaches to its window's edges, so
// what stands beyond the extent (a record card's button bar) is shown, not cut.
TEST_F(HostTest, ACardReachesToItsWindowsEdgesBeyondItsExtent) {
    const WindowId w =
        open(window_style::caption, {20, 30, 20 + def->width + 60, 30 + def->height + 50}, {4, 4});
    host.draw_card(w, card);
    QWidget* window = host.window_widget(w);
    CardView* view = host.card_view(w);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pos(), QPoint(4, 4));
    EXPECT_EQ(view->size(), window->size() - QSize(4, 4));
    // A window smaller than the card leaves the card its extent.
    const WindowId small = open(0, {0, 0, def->width / 2, def->height / 2}, {4, 4});
    host.draw_card(small, card);
    EXPECT_EQ(host.card_view(small)->size(), QSize(def->width, def->height));
}

TEST_F(HostTest, DrawCardShowsValuesWithoutARun) {
    const WindowId w = open(window_style::caption);
    card.set_text("Name", "Progress");
    card.set_number("Amount", 12);
    host.draw_card(w, card);
    EXPECT_EQ(qobject_cast<QLineEdit*>(object(w, "Name"))->text(), QStringLiteral("Progress"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(object(w, "Amount"))->text(), QStringLiteral("12.00"));
    EXPECT_EQ(host.running_card(), nullptr);
}

// Counts the paint events a widget gets.
struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

// While a long print is made and put on paper, the progress card is drawn and kept drawn:
// the screen is redrawn as the window system asks (here: the card is asked to redraw while
// the pages go out), the card shows how far the job is until it is printed, the printer
// dialog is gone before the first card, and clicks on the program's windows are refused.
TEST_F(HostTest, TheProgressCardIsDrawnWhileAPrintOfManyRecordsRuns) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    const WindowId options = open(window_style::caption, {20, 30, 460, 320});
    host.draw_card(options, card);
    QPointer<QWidget> dialog;  // null once the dialog is destroyed
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        auto* dlg = qobject_cast<QPrintDialog*>(info.widget);
        ASSERT_NE(dlg, nullptr);
        dialog = dlg;
        dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
        dlg->printer()->setOutputFileName(pdf);
        dlg->done(QDialog::Accepted);
    };
    ASSERT_EQ(host.printbox(options), status::done);
    observer.on_wait = nullptr;
    EXPECT_FALSE(dialog && dialog->isVisible());

    Card progress{qthost_test::fixture_card("ProgressCard")};
    PrintJob job;
    job.name = "VRNW 2.0";
    host.print_started(job);
    const WindowId shown = open(window_style::progress, {-26, 23, 203, 83}, {14, 7}, options);
    constexpr int records = 1200;  // 600 pages
    Paints paints;
    int paints_before_cards = -1;
    for (int i = 1; i <= records; ++i) {
        progress.set_number("PJ-%", i * 100 / records);
        host.draw_card(shown, progress);
        if (i == 1) {
            host.card_view(shown)->installEventFilter(&paints);
            paints_before_cards = paints.count;
        }
        card.set_text("Name", "Rec " + std::to_string(i));
        job.place(card, 50, i % 2 ? 2 : 1);
        host.card_placed(job);
        QThread::usleep(150);  // reading a record from its file
    }
    const int paints_while_placing = paints.count;
    QWidget* progress_window = host.window_widget(shown);
    host.close_window(shown);  // as the flow does, before the job goes out

    // During the job: asked to redraw, clicked at; what the card shows.
    QTimer during;
    int ticks = 0;
    std::vector<int> shown_at_tick;  // 1 while the card is up
    std::vector<int> percents;
    bool below_clicked = false;
    QObject::connect(host.card_view(options), &CardView::button_clicked,
                     [&] { below_clicked = true; });
    ASSERT_NE(progress_window, nullptr);
    QWidget* progress_view = progress_window->findChild<CardView*>();
    ASSERT_NE(progress_view, nullptr);
    QObject::connect(&during, &QTimer::timeout, [&] {
        ++ticks;
        shown_at_tick.push_back(progress_window->isVisible());
        progress_view->update();
        percents.push_back(
            qobject_cast<QLineEdit*>(progress_view->findChild<QWidget*>(QStringLiteral("PJ-%")))
                ->text()
                .toInt());
        if (ticks == 2) click(object(options, "OkBtn"));
    });
    during.start(1);
    const int beeps = observer.beeps;
    const int paints_at_print = paints.count;
    EXPECT_EQ(host.print(job), status::done);
    during.stop();

    EXPECT_EQ(paints_before_cards, 0);
    EXPECT_GE(paints_while_placing, 2) << "the card is drawn while the records are read";
    EXPECT_GE(ticks, 3) << "events were handled while the pages went out";
    EXPECT_GE(paints.count - paints_at_print, 2) << "and the card was drawn again then";
    // Up from the first page to the last, gone only once the job is printed.
    EXPECT_GE(std::count(shown_at_tick.begin(), shown_at_tick.end(), 1), 3);
    EXPECT_TRUE(std::is_sorted(shown_at_tick.rbegin(), shown_at_tick.rend()));
    ASSERT_FALSE(percents.empty());
    EXPECT_LT(percents.front(), 100);  // the share of the pages on paper, rising
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_FALSE(below_clicked);
    EXPECT_EQ(observer.beeps, beeps + 1);
    EXPECT_FALSE(progress_window->isVisible()) << "gone once the job is printed";
    // Input is taken again.
    click(object(options, "OkBtn"));
    EXPECT_TRUE(below_clicked);
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
}

// Input is refused while a job is made, except on a card the flow runs in its middle (a
// message), and the main window takes it again when it waits, even after a job that was
// never ended.
TEST_F(HostTest, ACardRunDuringAJobTakesItsInput) {
    PrintJob job;
    host.print_started(job);
    const WindowId m = open(window_style::icon_information, {137, 139, 436, 212}, {46, 13});
    observer.on_wait = [&](const HostObserver::WaitInfo&) { click(object(m, "MsgOkBtn")); };
    EXPECT_EQ(host.run_card(m, msg), Event::button("UserMsgCard", "MsgOkBtn"));
    host.close_window(m);
    observer.on_wait = [&](const HostObserver::WaitInfo&) { host.menu_action(1, 1)->trigger(); };
    EXPECT_EQ(host.wait_event(1), Event::menu_command(1, 1));
    const int beeps = observer.beeps;
    click(host.main_window()->centralWidget());
    EXPECT_EQ(observer.beeps, beeps);  // no job is open any more
}

// A card window that no run shows draws what its card holds as soon as a print is done:
// after printing all records the card below holds the last record, and shows it.
TEST_F(HostTest, ACardChangedDuringAPrintIsShownAsItNowHolds) {
    QTemporaryDir dir;
    const WindowId below = open(window_style::caption, {20, 30, 460, 320});
    card.set_text("Name", "Browsed");
    observer.on_wait = [&](const HostObserver::WaitInfo&) { click(object(below, "OkBtn")); };
    host.run_card(below, card);
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        auto* dlg = qobject_cast<QPrintDialog*>(info.widget);
        dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
        dlg->printer()->setOutputFileName(dir.filePath(QStringLiteral("all.pdf")));
        dlg->done(QDialog::Accepted);
    };
    ASSERT_EQ(host.printbox(below), status::done);
    PrintJob job;
    host.print_started(job);
    for (const char* name : {"First", "Last"}) {
        card.set_text("Name", name);  // each record read into the card in turn
        job.place(card, 50, 1);
    }
    auto* name = qobject_cast<QLineEdit*>(object(below, "Name"));
    EXPECT_EQ(name->text(), QStringLiteral("Browsed"));
    host.print(job);
    EXPECT_EQ(name->text(), QStringLiteral("Last"));
}

TEST_F(HostTest, MainWindowWaitsForAMenuCommandOrItsCloseBox) {
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        EXPECT_EQ(info.kind, HostObserver::Wait::main_window);
        host.menu_action(1, 3)->trigger();  // separators are counted
    };
    EXPECT_EQ(host.wait_event(1), Event::menu_command(1, 3));
    EXPECT_EQ(host.menu_action(1, 3)->text(), QStringLiteral("E&xit"));
    EXPECT_TRUE(host.menu_action(1, 2)->isSeparator());
    observer.on_wait = [&](const HostObserver::WaitInfo&) { host.main_window()->close(); };
    EXPECT_EQ(host.wait_event(1).kind, Event::Kind::close);
    EXPECT_TRUE(host.main_window()->isVisible());  // the program closes it when it ends
}

// The file list shows its sizes, types and dates whole, not "20....KiB".
TEST_F(HostTest, FileDialogColumnsShowTheirTextsWhole) {
    QTemporaryDir dir;
    for (const char* name : {"cases.CPR", "a case file with a rather long name.CPR"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(20 * 1024 + 17, 'x'));
    }
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        auto* tree = info.widget->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        QAbstractItemModel* model = tree->model();
        const QModelIndex root = tree->rootIndex();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) == 2; }));
        QTest::qWait(50);  // the columns are fitted once the folder is read
        QHeaderView* header = tree->header();
        int total = 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c)) continue;
            total += header->sectionSize(c);
            for (int r = 0; r < model->rowCount(root); ++r) {
                const QModelIndex at = model->index(r, c, root);
                const QString text = at.data().toString();
                // What the view shows for the cell: its whole text, not one cut with "...".
                const int wide = tree->fontMetrics().horizontalAdvance(text);
                EXPECT_LE(wide, tree->visualRect(at).width()) << text.toStdString();
            }
        }
        EXPECT_LE(total, tree->viewport()->width());
        QTest::keyClick(info.widget, Qt::Key_Escape);
    };
    std::string name = dir.filePath(QStringLiteral("cases.CPR")).toStdString();
    EXPECT_EQ(host.filebox(filebox_kind::open, "Open", "*.CPR", name, 1), status::cancelled);
}

TEST_F(HostTest, FileboxCancelGivesStatusCancelled) {
    std::string name = "kept";
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        ASSERT_EQ(info.kind, HostObserver::Wait::file_dialog);
        auto* dlg = qobject_cast<QFileDialog*>(info.widget);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Open CPR File"));
        EXPECT_TRUE(dlg->nameFilters().first().contains(QStringLiteral("*.CPR")));
        QTest::keyClick(dlg, Qt::Key_Escape);
    };
    EXPECT_EQ(host.filebox(filebox_kind::open, "Open CPR File", "*.CPR", name, 1),
              status::cancelled);
}

TEST_F(HostTest, ReplacingAnExistingFileIsAskedAndDecliningReturnsToTheDialog) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.CPR"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    std::vector<HostObserver::Wait> waits;
    bool answer_yes = false;
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        waits.push_back(info.kind);
        if (info.kind == HostObserver::Wait::file_dialog) {
            if (waits.size() > 2) {  // back in the dialog after the "No"
                QTest::keyClick(info.widget, Qt::Key_Escape);
                return;
            }
            enter_path(info.widget, path);
        } else if (info.kind == HostObserver::Wait::question) {
            auto* box = qobject_cast<QMessageBox*>(info.widget);
            click(box->button(answer_yes ? QMessageBox::Yes : QMessageBox::No));
        }
    };
    std::string name;
    EXPECT_EQ(host.filebox(filebox_kind::create, "New CPR File", "*.CPR", name, 1),
              status::cancelled);
    using W = HostObserver::Wait;
    EXPECT_EQ(waits, (std::vector<W>{W::file_dialog, W::question, W::file_dialog}));
    waits.clear();
    answer_yes = true;
    EXPECT_EQ(host.filebox(filebox_kind::save_as, "Save As", "*.CPR", name, 1), status::done);
    EXPECT_EQ(name, path.toStdString());
    // A new name is taken without a question; the mask's extension is added.
    waits.clear();
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        waits.push_back(info.kind);
        if (info.kind == HostObserver::Wait::question) {
            ADD_FAILURE() << qobject_cast<QMessageBox*>(info.widget)->text().toStdString();
            click(qobject_cast<QMessageBox*>(info.widget)->button(QMessageBox::Yes));
            return;
        }
        enter_path(info.widget, fresh);
    };
    EXPECT_EQ(host.filebox(filebox_kind::create, "New CPR File", "*.CPR", name, 1), status::done);
    EXPECT_EQ(name, (fresh + QStringLiteral(".CPR")).toStdString());
    EXPECT_EQ(waits.size(), 1u);
}

TEST_F(HostTest, MessageBoxShowsItsCaptionTextAndIcon) {
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        ASSERT_EQ(info.kind, HostObserver::Wait::message_box);
        auto* box = qobject_cast<QMessageBox*>(info.widget);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Can't Find"));
        EXPECT_EQ(box->text(), QStringLiteral("Reports___Payment\n in \nVRN21-06.DLL"));
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        click(box->button(QMessageBox::Ok));
    };
    host.message_box("Can't Find", "Reports___Payment\n in \nVRN21-06.DLL", MessageIcon::error);
}

// A short PCM wave file: 8 kHz, 8 bits, mono.
void write_wave(const QString& path, int samples) {
    QByteArray data(samples, char(128));
    QByteArray h;
    const auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i) h.append(char((v >> (8 * i)) & 0xff));
    };
    const auto u16 = [&](quint16 v) {
        h.append(char(v & 0xff));
        h.append(char(v >> 8));
    };
    h.append("RIFF");
    u32(36 + samples);
    h.append("WAVE");
    h.append("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    h.append("data");
    u32(samples);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(h + data);
}

TEST_F(HostTest, SoundsAreFoundInTheDataFolderAndUnreadableOnesAreNotLoaded) {
    qputenv("VARNEL_SOUND", "silent");  // as if the machine had a sound device
    QTemporaryDir dir;
    host.set_data_folder(dir.path());
    write_wave(dir.filePath(QStringLiteral("sound002.wav")), 800);  // a tenth of a second
    QFile junk(dir.filePath(QStringLiteral("junk.wav")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a wave file");
    junk.close();

    int sound = -1;
    EXPECT_EQ(host.load_sound("missing.wav", sound), status::sound_not_loaded);
    EXPECT_EQ(host.load_sound("junk.wav", sound), status::sound_not_loaded);
    ASSERT_EQ(host.load_sound("sound002.wav", sound), status::done);
    EXPECT_GT(sound, 0);
    host.play_sound(sound);
    host.wait_sound();  // returns, device or not: bounded by the sound's length
    host.eject_sound(sound);
    host.eject_sound(sound);  // releasing twice is harmless
    EXPECT_EQ(observer.log,
              (std::vector<std::string>{"sound missing.wav missing", "sound junk.wav missing",
                                        "sound sound002.wav loaded"}));
    qunsetenv("VARNEL_SOUND");
}

// Without a sound device nobody would hear the sound: it is not loaded, so the flow beeps.
TEST_F(HostTest, WithoutASoundDeviceASoundIsNotLoaded) {
    if (!QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "this machine has a sound device";
    QTemporaryDir dir;
    host.set_data_folder(dir.path());
    write_wave(dir.filePath(QStringLiteral("sound003.wav")), 800);
    int sound = -1;
    EXPECT_EQ(host.load_sound("sound003.wav", sound), status::sound_not_loaded);
}

class HelpTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        host.set_data_folder(dir.path());
        QFile f(dir.filePath(QStringLiteral("vrn21-h.hlp")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "@topic 32767 Varnel\n<p>Main window help. See <a href=\"topic:20\">the case "
            "card</a>.</p>\n"
            "@topic 20 Case Card\n<p>How to add a case.</p>\n"
            "@topic 27 Payment Card\n<p>How to add a payment to a case.</p>\n");
    }
    QTextBrowser* page() {
        return host.help_viewer()->findChild<QTextBrowser*>(QStringLiteral("help-page"));
    }
    QString shown() { return page()->toPlainText(); }
    QAbstractButton* button(const char* name) {
        return host.help_viewer()->findChild<QAbstractButton*>(QString::fromUtf8(name));
    }

    QTemporaryDir dir;
};

TEST_F(HelpTest, ShowsTheTopicOfTheContextOrSaysWhyNot) {
    host.open_help("vrn21-h.hlp", 20, 1);
    ASSERT_NE(host.help_viewer(), nullptr);
    EXPECT_TRUE(host.help_viewer()->isVisible());
    EXPECT_TRUE(shown().contains(QStringLiteral("How to add a case.")));
    EXPECT_FALSE(shown().contains(QStringLiteral("Main window help.")));
    EXPECT_EQ(host.help_viewer()->windowTitle(), QStringLiteral("Case Card"));
    host.open_help("vrn21-h.hlp", 12, 1);
    EXPECT_TRUE(shown().contains(QStringLiteral("no topic for context 12")));
    host.open_help("other.hlp", 20, 1);
    EXPECT_TRUE(shown().contains(QStringLiteral("cannot be found")));
    host.close_help("other.hlp");
    EXPECT_FALSE(host.help_viewer()->isVisible());
    EXPECT_EQ(observer.log.back(), "help close other.hlp 20");
}

// Back and Forward step through the pages shown: topics opened by the program, by a link,
// the contents and a search.
TEST_F(HelpTest, BackAndForwardStepThroughThePagesShown) {
    host.open_help("vrn21-h.hlp", 32767, 1);
    EXPECT_FALSE(button("help-back")->isEnabled());
    EXPECT_FALSE(button("help-forward")->isEnabled());
    emit page()->anchorClicked(QUrl(QStringLiteral("topic:20")));
    EXPECT_TRUE(shown().contains(QStringLiteral("How to add a case.")));
    click(button("help-contents"));
    EXPECT_TRUE(shown().contains(QStringLiteral("Contents")));
    click(button("help-back"));
    EXPECT_TRUE(shown().contains(QStringLiteral("How to add a case.")));
    click(button("help-back"));
    EXPECT_TRUE(shown().contains(QStringLiteral("Main window help.")));
    EXPECT_FALSE(button("help-back")->isEnabled());
    click(button("help-forward"));
    click(button("help-forward"));
    EXPECT_TRUE(shown().contains(QStringLiteral("Contents")));
    EXPECT_FALSE(button("help-forward")->isEnabled());
    // A new page after going back drops the pages ahead.
    click(button("help-back"));
    host.open_help("vrn21-h.hlp", 27, 1);
    EXPECT_FALSE(button("help-forward")->isEnabled());
    click(button("help-back"));
    EXPECT_TRUE(shown().contains(QStringLiteral("How to add a case.")));
}

TEST_F(HelpTest, ContentsListsEveryTopicAndOpensIt) {
    host.open_help("vrn21-h.hlp", 27, 1);
    click(button("help-contents"));
    const QString contents = shown();
    // In the order of the file, each a link to its topic.
    EXPECT_LT(contents.indexOf(QStringLiteral("Varnel")),
              contents.indexOf(QStringLiteral("Case Card")));
    EXPECT_LT(contents.indexOf(QStringLiteral("Case Card")),
              contents.indexOf(QStringLiteral("Payment Card")));
    const QString html = page()->toHtml();
    for (const char* link : {"topic:32767", "topic:20", "topic:27"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(link))) << link;
    emit page()->anchorClicked(QUrl(QStringLiteral("topic:32767")));
    EXPECT_TRUE(shown().contains(QStringLiteral("Main window help.")));
}

TEST_F(HelpTest, TheSearchBoxListsTheTopicsHoldingTheWords) {
    host.open_help("vrn21-h.hlp", 32767, 1);
    auto* box = host.help_viewer()->findChild<QLineEdit*>(QStringLiteral("help-search"));
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, QStringLiteral("add CASE"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(shown().contains(QStringLiteral("Case Card")));
    EXPECT_TRUE(shown().contains(QStringLiteral("Payment Card")));
    EXPECT_FALSE(shown().contains(QStringLiteral("Main window help")));
    emit page()->anchorClicked(QUrl(QStringLiteral("topic:27?find=add%20CASE")));
    EXPECT_TRUE(shown().contains(QStringLiteral("How to add a payment")));
    EXPECT_EQ(page()->textCursor().selectedText().toLower(),
              QStringLiteral("add"));  // the word found
    box->clear();
    QTest::keyClicks(box, QStringLiteral("arrears"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(shown().contains(QStringLiteral("No topic holds")));
    click(button("help-back"));
    EXPECT_TRUE(shown().contains(QStringLiteral("How to add a payment")));
}

// The viewer opens beside the card that asked for it, so that the card's buttons stay in
// sight; where the person then puts it, it stays.
TEST_F(HelpTest, OpensBesideTheCardNotOverIt) {
    const WindowId w = open(window_style::caption | window_style::close_box, {20, 30, 460, 320});
    QWidget* card_window = host.window_widget(w);
    host.open_help("vrn21-h.hlp", 20, 1);
    QWidget* viewer = host.help_viewer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    EXPECT_FALSE(viewer->frameGeometry().intersects(card_window->frameGeometry()))
        << "viewer " << viewer->frameGeometry().x() << "," << viewer->frameGeometry().width();
    EXPECT_TRUE(viewer->screen()->availableGeometry().contains(viewer->frameGeometry()))
        << viewer->frameGeometry().x() << " " << viewer->frameGeometry().y() << " "
        << viewer->frameGeometry().width() << " " << viewer->frameGeometry().height() << " screen "
        << viewer->screen()->availableGeometry().width() << "x"
        << viewer->screen()->availableGeometry().height() << " card "
        << card_window->frameGeometry().x() << " " << card_window->frameGeometry().width();
    viewer->move(viewer->x(), viewer->y() + 10);
    const QPoint moved = viewer->pos();
    host.open_help("vrn21-h.hlp", 27, 1);
    EXPECT_EQ(viewer->pos(), moved);
}

// F1 over a card whose help window is open already, but behind the card since the person
// went back to the card, brings the help window in front of it and makes it the window
// the keys go to; during a card run, which goes on.
TEST_F(HelpTest, F1BringsAnOpenHelpWindowInFrontOfTheCard) {
    const WindowId w = open(window_style::caption | window_style::close_box);
    host.set_help_handler([&] { host.open_help("vrn21-h.hlp", 20, w); });
    host.draw_card(w, card);
    QWidget* card_window = host.window_widget(w);
    const auto f1_in_front = [&] {
        QTest::keyClick(object(w, "Name"), Qt::Key_F1);
        return QTest::qWaitFor([&] {
            return host.help_viewer() && QApplication::activeWindow() == host.help_viewer();
        });
    };
    const auto back_to_the_card = [&] {
        card_window->raise();
        card_window->activateWindow();
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == card_window; });
    };
    ASSERT_TRUE(back_to_the_card());
    EXPECT_TRUE(f1_in_front()) << "help opened";
    ASSERT_TRUE(back_to_the_card());
    EXPECT_TRUE(f1_in_front()) << "help open already";

    bool in_front_during_the_run = false;
    bool asked = false;
    observer.on_wait = [&](const HostObserver::WaitInfo&) {
        if (std::exchange(asked, true)) return;
        if (back_to_the_card()) in_front_during_the_run = f1_in_front();
        QTimer::singleShot(0, [&] { click(object(w, "OkBtn")); });
    };
    EXPECT_EQ(host.run_card(w, card), Event::button("TestCard", "OkBtn"));
    EXPECT_TRUE(in_front_during_the_run);
    EXPECT_TRUE(host.help_viewer()->isVisible());
}

TEST_F(HostTest, F1AnywhereAsksTheMainWindowForHelp) {
    int requests = 0;
    host.set_help_handler([&] { ++requests; });
    QTest::keyClick(host.main_window(), Qt::Key_F1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 1; }));

    // During a card run: the request is handled and the run goes on.
    const WindowId w = open(window_style::caption);
    observer.on_wait = [&](const HostObserver::WaitInfo&) {
        QTest::keyClick(object(w, "Name"), Qt::Key_F1);
        QTimer::singleShot(0, [&] { click(object(w, "OkBtn")); });
    };
    EXPECT_EQ(host.run_card(w, card), Event::button("TestCard", "OkBtn"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 2; }));

    // In a file dialog: taken by the request, the dialog stays open.
    bool open_after = false;
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        auto* edit = info.widget->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QTest::keyClick(edit, Qt::Key_F1);
        QTimer::singleShot(0, [&, info] {
            open_after = info.widget->isVisible();
            QTest::keyClick(info.widget, Qt::Key_Escape);
        });
    };
    std::string name;
    EXPECT_EQ(host.filebox(filebox_kind::open, "Open", "*.CPR", name, 1), status::cancelled);
    EXPECT_TRUE(open_after);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 3; }));

    // In the printer dialog, likewise.
    open_after = false;
    observer.on_wait = [&](const HostObserver::WaitInfo& info) {
        QWidget* keys = info.widget->focusWidget() ? info.widget->focusWidget() : info.widget;
        QTest::keyClick(keys, Qt::Key_F1);
        QTimer::singleShot(0, [&, info] {
            open_after = info.widget->isVisible();
            QTest::keyClick(info.widget, Qt::Key_Escape);
        });
    };
    EXPECT_EQ(host.printbox(1), status::cancelled);
    EXPECT_TRUE(open_after);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 4; }));
    observer.on_wait = nullptr;

    // In an open menu.
    QMenu* menu = host.menu(1);
    menu->popup(host.main_window()->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_F1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 5; }));
    menu->hide();
}

}  // namespace
