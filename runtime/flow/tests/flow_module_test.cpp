// A module that links only the run time and the flow library binds its own services by
// name when it is loaded and works on the scripted host; one whose table names a missing
// service says so and stops the program's binding there.
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>

#include <gmock/gmock.h>

#include <varnel/binding_failure.h>
#include <varnel/flow/binding.h>

#include "flow_fixture.h"

namespace fs = std::filesystem;

namespace varnel::flow::testing {
namespace {

using ::testing::ElementsAre;

class FlowModuleTest : public FlowTest {
  protected:
    FlowModuleTest() { ::setenv("VARNEL_MODULE_DIR", VARNEL_STAGED_MODULES, 1); }
    ~FlowModuleTest() override {
        ::unsetenv("VARNEL_MODULE_DIR");
        clear_binding_failure();
    }
};

TEST_F(FlowModuleTest, BindsItsOwnServicesShowsItsMessagePagesAndPrints) {
    open_records(25);
    close_cardfile(file);
    const auto exports = exported_functions(FLOW_DEMO_MODULE);
    ASSERT_TRUE(exports);
    EXPECT_THAT(*exports, ElementsAre("FLOW_DEMO")) << "the entry is the module's only export";

    void* handle = dlopen(FLOW_DEMO_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_FALSE(binding_failed());
    auto entry = reinterpret_cast<void (*)(WindowId)>(dlsym(handle, "FLOW_DEMO"));
    ASSERT_NE(entry, nullptr);

    host.answer_file((folder / "records").string());
    host.click("MsgOkBtn");
    host.click("V-NextBtn");
    host.click("V-NextBtn");  // refused: page 2 is the last
    host.click("V-PrintBtn");
    host.answer_printer(true);
    host.answer_run([](Card& c) {
        EXPECT_EQ(c.number("V-Pg#"), 2);
        EXPECT_EQ(c.list_item("V-Names", 1), "R21");
        return Event::button(c.name(), "V-ExitBtn");
    });
    entry(1);
    dlclose(handle);

    EXPECT_THAT(host.messages(), ElementsAre("        Hello from the module."));
    const auto opened = host.entries("open");
    ASSERT_GE(opened.size(), 1u);
    EXPECT_EQ(opened[0].rect, (Rect{17, 31, 316, 104}));
    EXPECT_EQ(opened[0].style, window_style::icon_stop);
    EXPECT_EQ(count_of("wait_sound"), 1) << "the refused > waited for its sound";
    ASSERT_EQ(host.jobs().size(), 1u);
    const PrintJob& job = host.jobs()[0];
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.pages[0].cards.size(), 27u) << "header, 25 details and the closing line";
    EXPECT_EQ(host.entries("draw").back().detail, "100");
    EXPECT_TRUE(host.all_answers_used());
}

TEST_F(FlowModuleTest, AModuleThatCannotBindStopsTheProgramsBindingThere) {
    const fs::path modules = folder / "modules";
    fs::create_directories(modules);
    for (const char* lib : {"BBXLIB.so", "bbxpwr.so"})
        fs::copy_file(fs::path(VARNEL_STAGED_MODULES) / lib, modules / lib);
    fs::copy_file(FLOW_BAD_MODULE, modules / "FLOWBAD.so");
    fs::copy_file(FLOW_DEMO_MODULE, modules / "FLOWDEMO.so");
    ::setenv("VARNEL_MODULE_DIR", modules.c_str(), 1);

    const BindingTable table = {{"BBXLIB.DLL", {"Filebox"}},
                                {"FLOWBAD.DLL", {"FLOW_DEMO"}},
                                {"FLOWDEMO.DLL", {"FLOW_DEMO"}}};
    Binding binding;
    EXPECT_FALSE(binding.bind(table, modules.string()));
    EXPECT_TRUE(binding_failed());
    const auto boxes = host.entries("msgbox");
    ASSERT_EQ(boxes.size(), 1u) << "the module's own message, no second one";
    EXPECT_EQ(boxes[0].card, "Can't Find");
    EXPECT_EQ(boxes[0].detail, "No_Such_Service\n in \nBBXLIB.DLL");
    EXPECT_THAT(binding.loaded_modules(), ElementsAre("BBXLIB.DLL", "FLOWBAD.DLL"));
}

TEST(ServiceList, NamesEveryBoundServiceOnce) {
    Services s;
    EXPECT_TRUE(set_service(s, "Text_to____32767", reinterpret_cast<void*>(&::Text_to____32767)));
    EXPECT_EQ(s.Text_to____32767, &::Text_to____32767);
    EXPECT_FALSE(set_service(s, "text_to____32767", nullptr)) << "the list's own spelling";
    EXPECT_TRUE(is_service("Clear_a_List"));
    EXPECT_FALSE(is_service("VRN_2_1___About"));
}

}  // namespace
}  // namespace varnel::flow::testing
