// The automation driver end to end: scripts run against a small program on the Qt host,
// checked by their transcripts and exit codes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <varnel/record_names.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

struct Outcome {
    int code = -1;
    std::vector<json> events;
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const json& e : events) out.push_back(e.at("ev").get<std::string>());
        return out;
    }
    const json& first(const std::string& ev, int nth = 0) const {
        static const json none;
        for (const json& e : events)
            if (e.at("ev") == ev && nth-- == 0) return e;
        return none;
    }
};

class DriverTest : public ::testing::Test {
  protected:
    Outcome run(const std::string& script, const std::map<QString, QString>& extra = {}) {
        const QString script_path = dir.filePath(QStringLiteral("script.txt"));
        const QString transcript = dir.filePath(QStringLiteral("transcript.jsonl"));
        QFile s(script_path);
        EXPECT_TRUE(s.open(QIODevice::WriteOnly | QIODevice::Truncate));
        s.write(script.data(), static_cast<qint64>(script.size()));
        s.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const auto& [k, v] : extra) env.insert(k, v);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QTHOST_FAKE_PROGRAM), {QStringLiteral("--script"), script_path,
                                                      QStringLiteral("--transcript"), transcript});
        Outcome o;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not end";
            return o;
        }
        o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        QFile t(transcript);
        EXPECT_TRUE(t.open(QIODevice::ReadOnly));
        for (const QByteArray& line : t.readAll().split('\n'))
            if (!line.trimmed().isEmpty()) o.events.push_back(json::parse(line.toStdString()));
        return o;
    }

    QTemporaryDir dir;
};

TEST_F(DriverTest, ASessionOnACardEndsWithExitZero) {
    const Outcome o =
        run("# open the card, fill it in, look at it, save, leave\n"
            "menu \"Open Card\"\n"
            "type Name \"Ann  Lee \"\n"
            "type Date 06151995\n"
            "type Amount 1234.5\n"
            "type Count 42\n"
            "choose Kind 2\n"
            "choose Freq 3\n"
            "select Pick 3\n"
            "key Enter\n"
            "dump TestCard\n"
            "click OkBtn\n"
            "key Esc\n"
            "click ExitBtn\n"
            "menu Exit\n");
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.kinds(),
              (std::vector<std::string>{
                  "start", "event",                           // the main window, Open Card
                  "focus", "window", "run", "dump", "event",  // the card until OkBtn
                  "sound", "beep", "window", "message", "run", "event", "window",  // the message
                  "run", "event", "window",  // the card until ExitBtn
                  "event", "exit"}));
    EXPECT_EQ(o.first("start")["show"], "maximized");
    EXPECT_EQ(o.first("event")["menu"], json::array({1, 1}));
    EXPECT_EQ(o.first("event")["card"], nullptr);
    EXPECT_EQ(o.first("focus")["object"], "Amount");
    EXPECT_EQ(o.first("window"), (json{{"ev", "window"},
                                       {"op", "open"},
                                       {"title", "Test window"},
                                       {"rect", {20, 30, 460, 320}},
                                       {"caption", true}}));
    EXPECT_EQ(o.first("run")["focus"], "Amount");

    const json values = o.first("dump")["values"];
    EXPECT_EQ(values["Name"], "Ann  Lee ");  // spaces kept
    EXPECT_EQ(values["Date"], "06-15-1995");
    EXPECT_EQ(values["SSN"], varnel::blank::ssn);
    EXPECT_EQ(values["Amount"], 1234.5);
    EXPECT_TRUE(values["Count"].is_number_integer());
    EXPECT_EQ(values["Count"], 42);
    EXPECT_EQ(values["Kind"], 2);
    EXPECT_EQ(values["Freq"], 3);
    EXPECT_EQ(values["Month"], 0);
    EXPECT_EQ(values["Pick"], json::array({"alpha", "beta", "gamma", "delta"}));
    EXPECT_FALSE(values.contains("OkBtn"));

    EXPECT_EQ(
        o.first("event", 1),
        (json{{"ev", "event"}, {"card", "TestCard"}, {"kind", "button"}, {"object", "OkBtn"}}));
    EXPECT_EQ(
        o.first("sound"),
        (json{{"ev", "sound"}, {"file", "sound002.wav"}, {"loaded", false}, {"wait", false}}));
    EXPECT_EQ(o.first("window", 1)["caption"], false);
    EXPECT_EQ(o.first("message"), (json{{"ev", "message"},
                                        {"text", "Saved."},
                                        {"sound", "sound002.wav"},
                                        {"icon", "information"}}));
    EXPECT_EQ(o.first("event", 2)["kind"], "empty");  // Esc on the message card
    EXPECT_EQ(o.first("run", 2)["focus"], "OkBtn");   // the card below has its focus back
    EXPECT_EQ(o.first("event", 4)["menu"], json::array({1, 7}));
    EXPECT_EQ(o.events.back(), (json{{"ev", "exit"}, {"code", 0}}));
}

TEST_F(DriverTest, AnActionThatDoesNotFitEndsWithAnErrorAndExitCode3) {
    struct Case {
        const char* script;
        int line;
        const char* mentions;
    };
    const Case cases[] = {
        {"menu \"Open Card\"\nclick NoSuchBtn\n", 2, "NoSuchBtn"},
        {"menu \"Open Card\"\nclick Name\n", 2, "not a button"},
        {"menu \"Open Card\"\nchoose Freq 4\n", 2, "choices 1 to 3"},
        {"menu \"Open Card\"\nclick Month\n", 2, "not shown"},  // hidden
        {"\n# nothing yet\nfile /tmp/x.CPR\n", 3, "file dialog"},
        {"menu \"No Such Command\"\n", 1, "No Such Command"},
        {"menu \"Open Card\"\nclick ExitBtn\nclick OkBtn\n", 3, "main window"},
        {"wiggle\n", 1, "unknown action"},
        {"menu \"Open Card\"\ndump NoSuchCard\n", 2, "NoSuchCard"},
        // A folder chosen in a new-file dialog only opens the folder: the dialog still waits.
        {"menu \"New File\"\nfile /tmp\n", 2,
         "no effect: the program still waits for the file dialog"},
        {"shot x.png frame\n", 1, "\"screen\" or the active \"window\""},
        {"menu \"Open Card\"\nshot /no-such-folder/x.png\n", 2, "cannot be written"},
        {"shot\n", 1, "takes 1 or 2 arguments"},
    };
    for (const Case& c : cases) {
        const Outcome o = run(c.script);
        EXPECT_EQ(o.code, 3) << c.script;
        ASSERT_GE(o.events.size(), 2u) << c.script;
        const json& error = o.events[o.events.size() - 2];
        EXPECT_EQ(error["ev"], "error") << c.script;
        EXPECT_EQ(error["line"], c.line) << c.script;
        EXPECT_NE(error["message"].get<std::string>().find(c.mentions), std::string::npos)
            << c.script << " -> " << error["message"];
        EXPECT_EQ(o.events.back(), (json{{"ev", "exit"}, {"code", 3}}));
    }
}

TEST_F(DriverTest, AScriptThatRunsOutWhileTheProgramWaitsEndsWithExitCode4) {
    struct Case {
        const char* script;
        const char* waiting;
    };
    const Case cases[] = {
        {"", "main window"},
        {"menu \"Open Card\"\ntype Name Bob\ndump TestCard\n", "card TestCard"},
        {"menu \"Choose File\"\n", "file dialog"},
        {"menu Message\n", "message box"},
    };
    for (const Case& c : cases) {
        const Outcome o = run(c.script);
        EXPECT_EQ(o.code, 4) << c.script;
        ASSERT_GE(o.events.size(), 2u);
        EXPECT_EQ(o.events[o.events.size() - 2], (json{{"ev", "end"}, {"waiting", c.waiting}}))
            << c.script;
        EXPECT_EQ(o.events.back(), (json{{"ev", "exit"}, {"code", 4}}));
    }
}

TEST_F(DriverTest, DialogsAreAnsweredFromTheScript) {
    const QString existing = dir.filePath(QStringLiteral("cases.CPR"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const Outcome o =
        run("menu \"Choose File\"\nfile cancel\n"
            "menu \"Choose File\"\nfile \"" +
            existing.toStdString() +
            "\"\n"
            "menu Print\nprint \"" +
            pdf.toStdString() +
            "\"\n"
            "menu Print\nprint cancel\n"
            "menu Message\nok\n"
            "close\n");
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.first("filebox"), (json{{"ev", "filebox"},
                                        {"kind", 23},
                                        {"title", "Open CPR File"},
                                        {"mask", "*.CPR"},
                                        {"answer", nullptr}}));
    EXPECT_EQ(o.first("filebox", 1)["answer"], existing.toStdString());
    EXPECT_EQ(o.first("printbox")["answer"], pdf.toStdString());
    EXPECT_EQ(o.first("printbox", 1)["answer"], nullptr);
    EXPECT_EQ(o.first("job"), (json{{"ev", "job"}, {"op", "start"}, {"name", "VRNW 2.0"}}));
    EXPECT_EQ(o.first("print")["page"], 1);
    EXPECT_EQ(o.first("print")["card"], "TestCard");
    EXPECT_EQ(o.first("print")["mode"], 2);
    EXPECT_EQ(o.first("print", 1)["mode"], 1);
    EXPECT_EQ(o.first("print")["values"]["Date"], varnel::blank::date);
    EXPECT_EQ(
        o.first("job", 1),
        (json{
            {"ev", "job"}, {"op", "end"}, {"name", "VRNW 2.0"}, {"pages", 1}, {"printed", true}}));
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_EQ(o.first("msgbox"), (json{{"ev", "msgbox"},
                                       {"caption", "Can't Find"},
                                       {"text", "Reports___Payment\n in \nVRN21-06.DLL"},
                                       {"icon", "error"}}));
    const json& last_event = o.events[o.events.size() - 2];
    EXPECT_EQ(last_event["kind"], "close");  // the main window's close box
}

// `print system` confirms the printer dialog as it stands: with no printer set up (a print
// server that is not there), that is the PDF file it offers in the home folder.
TEST_F(DriverTest, PrintSystemConfirmsThePrinterTheDialogShows) {
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    const Outcome o =
        run("menu Print\nprint system\nmenu Exit\n",
            {{QStringLiteral("HOME"), home},
             {QStringLiteral("CUPS_SERVER"), dir.filePath(QStringLiteral("no-server.sock"))}});
    EXPECT_EQ(o.code, 0);
    const QString pdf = QDir(home).filePath(QStringLiteral("Varnel cards.pdf"));
    EXPECT_EQ(o.first("printbox")["answer"], pdf.toStdString());
    EXPECT_EQ(o.first("job", 1)["printed"], true);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    // Again: the file is there now; the dialog's question whether to overwrite it is
    // answered Yes, as choosing an existing file with `file` replaces it.
    QFile::resize(pdf, 0);
    const Outcome again =
        run("menu Print\nprint system\nmenu Exit\n",
            {{QStringLiteral("HOME"), home},
             {QStringLiteral("CUPS_SERVER"), dir.filePath(QStringLiteral("no-server.sock"))}});
    EXPECT_EQ(again.code, 0) << again.first("error");
    EXPECT_EQ(again.first("job", 1)["printed"], true);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

// The file dialog gives its name box the keyboard once it has shown its folder; a file
// chosen after a pause or a dump must still go into the box and be chosen.
TEST_F(DriverTest, AFileIsChosenAfterASleepOrADump) {
    const QString existing = dir.filePath(QStringLiteral("cases.CPR"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (const char* pause : {"sleep 300", "dump TestCard", "sleep 0\ndump TestCard\nsleep 200"}) {
        const Outcome o = run(std::string("menu \"Choose File\"\n") + pause + "\nfile \"" +
                              existing.toStdString() + "\"\nmenu Exit\n");
        EXPECT_EQ(o.code, 0) << pause;
        EXPECT_EQ(o.first("filebox")["answer"], existing.toStdString()) << pause;
    }
}

TEST_F(DriverTest, AShotSavesTheScreenOrTheActiveWindowAsPng) {
    const QString screen = dir.filePath(QStringLiteral("screen.png"));
    const QString window = dir.filePath(QStringLiteral("window.png"));
    const Outcome o = run("menu \"Open Card\"\nshot \"" + screen.toStdString() + "\"\nshot \"" +
                          window.toStdString() + "\" window\nclick ExitBtn\nmenu Exit\n");
    ASSERT_EQ(o.code, 0);
    const json& whole = o.first("shot");
    const json& active = o.first("shot", 1);
    EXPECT_EQ(whole["file"], screen.toStdString());
    const QImage a(screen);
    const QImage b(window);
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(whole["size"], json::array({a.width(), a.height()}));
    EXPECT_EQ(active["size"], json::array({b.width(), b.height()}));
    // The card window (440 by 290 without a window manager's frame) inside the screen.
    EXPECT_GE(b.width(), 440);
    EXPECT_GE(b.height(), 290);
    EXPECT_LT(b.width(), a.width());
    // Its card is drawn: more than one colour in the picture.
    const QRgb corner = b.pixel(b.width() / 2, b.height() / 2);
    bool drawn = false;
    for (int y = 0; y < b.height() && !drawn; y += 3)
        for (int x = 0; x < b.width() && !drawn; x += 3) drawn = b.pixel(x, y) != corner;
    EXPECT_TRUE(drawn);
}

}  // namespace
