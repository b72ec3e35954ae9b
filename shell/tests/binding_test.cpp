#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <shell/binding/binding.h>
#include <test_folder.h>
#include <test_host.h>

namespace fs = std::filesystem;

namespace varnel::shell {
namespace {

using flow::exported_functions;
using flow::find_file_ignoring_case;
using flow::parse_binding_table;
using flow::platform_module_name;

using testing::ScriptedHost;

TEST(BindingTable, TheProgramsTableInOrder) {
    const auto table = parse_binding_table(program_binding_table());
    ASSERT_TRUE(table);
    std::vector<std::string> files;
    for (const auto& m : *table) files.push_back(m.file);
    EXPECT_EQ(files, (std::vector<std::string>{"BBXLIB.DLL", "bbxpwr.dll", "VRN21-06.DLL",
                                               "VRN21-07.DLL", "VRN21-02.DLL", "VRN21-03.DLL",
                                               "VRN21-04.DLL", "VRN21-05.DLL", "VRN21-08.DLL",
                                               "VRN21-09.DLL", "VRN21-01.DLL", "VRN21-10.DLL"}));
    EXPECT_EQ((*table)[0].procedures,
              (std::vector<std::string>{
                  "Filebox", "set_chosen_object", "Sort_a_Cardfile", "Compact_a_Cardfile",
                  "PrintBox", "Initialize_Printer", "Start_Print_Document", "End_Print_Document",
                  "Print_a_Card", "get_the_date", "assemble_date", "Load_Sound",
                  "Play_Loaded_sound", "Eject_Loaded_Sound", "copy_text_from_text",
                  "Text_to____2_Billion", "Text_to____32767"}));
    EXPECT_EQ((*table)[1].procedures, (std::vector<std::string>{"Copy_a_File", "Clear_a_List"}));
    const std::vector<std::string> entries = {"Reports___Payment",
                                              "Reports___Arrears",
                                              "VRN_2_1___Child_Info_Rpt",
                                              "VRN_2_1___Payee_Info_Rpt",
                                              "VRN_2_1___PayInsStRpt",
                                              "VRN_2_1___RecipInfRpt",
                                              "VRN_2_1___PML",
                                              "VRN_2_1___RML",
                                              "VRN_2_1___About",
                                              "VRN_2_1___Statement"};
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ((*table)[i + 2].procedures, std::vector<std::string>{entries[i]});
}

TEST(BindingTable, TextsThatAreNoTable) {
    for (const char* text : {"", "# only a comment\n", "  Filebox\nBBXLIB.DLL\n  X\n",
                             "BBXLIB.DLL\n", "A.DLL\n  x\nB.DLL\n", "A.DLL\n  two words\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_binding_table(text));
    }
    const auto table = parse_binding_table("# c\r\nA.DLL\r\n\tone\r\n\r\n  two\r\nB.dll\n  three");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 2u);
    EXPECT_EQ((*table)[0].procedures, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ((*table)[1].file, "B.dll");
}

TEST(ModuleFiles, NameMappingAndCaseBlindLookup) {
    EXPECT_EQ(platform_module_name("VRN21-06.DLL"), "VRN21-06.so");
    EXPECT_EQ(platform_module_name("bbxpwr.dll"), "bbxpwr.so");
    EXPECT_EQ(platform_module_name("NODOT"), "NODOT.so");

    const fs::path dir = fs::path(::testing::TempDir()) / "varnel_case_blind";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "vrn21-06.SO") << "x";
    std::ofstream(dir / "Bbxpwr.so") << "x";
    std::ofstream(dir / "bbxpwr.so") << "x";
    EXPECT_EQ(find_file_ignoring_case(dir.string(), "VRN21-06.so"), (dir / "vrn21-06.SO").string());
    EXPECT_EQ(find_file_ignoring_case(dir.string(), "bbxpwr.so"), (dir / "bbxpwr.so").string());
    EXPECT_EQ(find_file_ignoring_case(dir.string(), "VRN21-07.so"), "");
    EXPECT_EQ(find_file_ignoring_case((dir / "missing").string(), "VRN21-06.so"), "");
    fs::remove_all(dir);
}

TEST(ExportedFunctions, ReadsTheDynamicSymbolTable) {
    const auto about = exported_functions(std::string(VARNEL_STAGED_MODULES) + "/VRN21-01.so");
    ASSERT_TRUE(about);
    // Hidden visibility leaves the entry as the module's only export.
    EXPECT_EQ(*about, std::vector<std::string>{"VRN_2_1___ABOUT"});

    const auto bbx = exported_functions(std::string(VARNEL_STAGED_MODULES) + "/BBXLIB.so");
    ASSERT_TRUE(bbx);
    for (const char* name : {"Filebox", "Text_to____32767", "Load_Sound"})
        EXPECT_NE(std::find(bbx->begin(), bbx->end(), name), bbx->end()) << name;
    // Functions the library only imports are not its exports.
    EXPECT_EQ(std::find(bbx->begin(), bbx->end(), "memcpy"), bbx->end());
}

TEST(ExportedFunctions, FilesThatAreNotSharedObjects) {
    const fs::path dir = fs::path(::testing::TempDir()) / "varnel_not_elf";
    fs::create_directories(dir);
    std::ofstream(dir / "text.so") << "not an object";
    {
        // The first bytes of a real module, cut off before its section headers.
        std::ifstream in(std::string(VARNEL_STAGED_MODULES) + "/VRN21-01.so", std::ios::binary);
        std::string head(200, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(dir / "cut.so", std::ios::binary) << head;
    }
    EXPECT_FALSE(exported_functions((dir / "text.so").string()));
    EXPECT_FALSE(exported_functions((dir / "cut.so").string()));
    EXPECT_FALSE(exported_functions((dir / "missing.so").string()));
    fs::remove_all(dir);
}

// Damaged copies of a real module: each damage points a header field outside the file
// or at the wrong kind of section. Reading must stay inside the file and give nothing
// (or, for a table cut to its first entry, an empty list), never crash.
TEST(ExportedFunctions, DamagedHeadersAreReadSafely) {
    std::ifstream in(std::string(VARNEL_STAGED_MODULES) + "/VRN21-01.so", std::ios::binary);
    const std::string original{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    ASSERT_GT(original.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    std::memcpy(&header, original.data(), sizeof header);

    // The section header of the dynamic symbol table, by index.
    auto dynsym_index = [&](const std::string& bytes) {
        for (unsigned i = 0; i < header.e_shnum; ++i) {
            Elf64_Shdr sh;
            std::memcpy(&sh, bytes.data() + header.e_shoff + i * sizeof sh, sizeof sh);
            if (sh.sh_type == SHT_DYNSYM) return i;
        }
        return 0u;
    };
    const unsigned dynsym = dynsym_index(original);
    ASSERT_NE(dynsym, 0u);
    const std::size_t dynsym_at = header.e_shoff + dynsym * sizeof(Elf64_Shdr);

    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
        bool readable;  // still a valid list of exports
    };
    auto set_header = [](std::string& b, auto Elf64_Ehdr::*field, auto value) {
        Elf64_Ehdr h;
        std::memcpy(&h, b.data(), sizeof h);
        h.*field = value;
        std::memcpy(b.data(), &h, sizeof h);
    };
    auto set_dynsym = [dynsym_at](std::string& b, auto Elf64_Shdr::*field, auto value) {
        Elf64_Shdr sh;
        std::memcpy(&sh, b.data() + dynsym_at, sizeof sh);
        sh.*field = value;
        std::memcpy(b.data() + dynsym_at, &sh, sizeof sh);
    };
    const std::vector<Damage> damages = {
        {"section headers past the end",
         [&](std::string& b) { set_header(b, &Elf64_Ehdr::e_shoff, Elf64_Off{1} << 40); }, false},
        {"section headers overflowing",
         [&](std::string& b) { set_header(b, &Elf64_Ehdr::e_shoff, ~Elf64_Off{0} - 8); }, false},
        {"too many sections",
         [&](std::string& b) { set_header(b, &Elf64_Ehdr::e_shnum, Elf64_Half{0xffff}); }, false},
        {"wrong section header size",
         [&](std::string& b) { set_header(b, &Elf64_Ehdr::e_shentsize, Elf64_Half{12}); }, false},
        {"an executable",
         [&](std::string& b) { set_header(b, &Elf64_Ehdr::e_type, Elf64_Half{ET_EXEC}); }, false},
        {"symbols past the end",
         [&](std::string& b) { set_dynsym(b, &Elf64_Shdr::sh_offset, Elf64_Off{1} << 40); }, false},
        {"symbol table too long",
         [&](std::string& b) { set_dynsym(b, &Elf64_Shdr::sh_size, Elf64_Xword{1} << 40); }, false},
        {"string table index out of range",
         [&](std::string& b) { set_dynsym(b, &Elf64_Shdr::sh_link, Elf64_Word{0xffff}); }, false},
        {"string table is the symbol table",
         [&](std::string& b) { set_dynsym(b, &Elf64_Shdr::sh_link, Elf64_Word{dynsym}); }, false},
        {"no symbol table",
         [&](std::string& b) { set_dynsym(b, &Elf64_Shdr::sh_type, Elf64_Word{SHT_PROGBITS}); },
         false},
        {"symbol table shortened to its first entry",
         [&](std::string& b) {
             set_dynsym(b, &Elf64_Shdr::sh_size, Elf64_Xword{sizeof(Elf64_Sym)});
         },
         true},
        {"wrong byte order", [](std::string& b) { b[EI_DATA] = ELFDATA2MSB; }, false},
        {"unknown class", [](std::string& b) { b[EI_CLASS] = 7; }, false},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::string bytes = original;
        d.apply(bytes);
        const fs::path file = fs::path(::testing::TempDir()) / "varnel_damaged.so";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        const auto exports = exported_functions(file.string());
        EXPECT_EQ(exports.has_value(), d.readable);
        if (exports) {
            EXPECT_TRUE(exports->empty());
        }
        fs::remove(file);
    }
}

// A copy of the staged module folder that a test can take files out of.
class BindingFolderTest : public ::testing::Test {
  protected:
    BindingFolderTest() : guard_(host_) {
        // A folder of the test's own: two test runs at once never share one.
        const fs::path own = varnel::testing::fresh_test_folder("varnel-modules");
        if (own.empty()) {
            ADD_FAILURE() << "no temporary folder could be made";
            return;
        }
        folder_ = own / "modules";
        fs::copy(VARNEL_STAGED_MODULES, folder_, fs::copy_options::recursive);
    }
    ~BindingFolderTest() override {
        if (!folder_.empty()) fs::remove_all(folder_.parent_path());
    }

    BindingTable table() const { return *parse_binding_table(program_binding_table()); }

    ScriptedHost host_;
    testing::HostGuard guard_;
    fs::path folder_;
};

TEST_F(BindingFolderTest, BindsEveryProcedureOfTheProgram) {
    Binding binding;
    ASSERT_TRUE(binding.bind(table(), folder_.string()));
    EXPECT_TRUE(host_.entries("msgbox").empty());
    flow::Services slots;
    ModuleEntries entries;
    EXPECT_TRUE(flow::take_services(binding, table(), slots));
    EXPECT_TRUE(fill_module_entries(binding, entries));
    EXPECT_NE(slots.Text_to____32767, nullptr);
    EXPECT_NE(entries.about, nullptr);
    EXPECT_EQ(binding.loaded_modules().size(), 12u);

    // A bound service works through its slot.
    std::int16_t n = 0;
    slots.Text_to____32767("x123y", 2, n, 0);
    EXPECT_EQ(n, 123);
}

TEST_F(BindingFolderTest, ModuleFileNamesMatchWhateverTheirCase) {
    fs::rename(folder_ / "VRN21-03.so", folder_ / "vrn21-03.SO");
    Binding binding;
    EXPECT_TRUE(binding.bind(table(), folder_.string()));
}

TEST_F(BindingFolderTest, MissingModuleStopsTheBindingThere) {
    fs::remove(folder_ / "VRN21-04.so");
    Binding binding;
    EXPECT_FALSE(binding.bind(table(), folder_.string()));

    const auto boxes = host_.entries("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].card, "Can't Load Module");
    EXPECT_EQ(boxes[0].detail, "VRN21-04.DLL");
    // Loaded in table order up to the failure; VRN21-05 and later are not loaded.
    EXPECT_EQ(binding.loaded_modules(),
              (std::vector<std::string>{"BBXLIB.DLL", "bbxpwr.dll", "VRN21-06.DLL", "VRN21-07.DLL",
                                        "VRN21-02.DLL", "VRN21-03.DLL"}));
}

TEST_F(BindingFolderTest, FileThatIsNoModuleCannotBeLoaded) {
    std::ofstream(folder_ / "VRN21-06.so", std::ios::trunc) << "not a shared object";
    Binding binding;
    EXPECT_FALSE(binding.bind(table(), folder_.string()));
    ASSERT_TRUE(binding.failure());
    EXPECT_EQ(binding.failure()->caption, "Can't Load Module");
    EXPECT_EQ(binding.failure()->text, "VRN21-06.DLL");
}

TEST_F(BindingFolderTest, ModuleWithoutItsEntryGivesCantFind) {
    fs::copy_file(VARNEL_NO_ENTRY_MODULE, folder_ / "VRN21-05.so",
                  fs::copy_options::overwrite_existing);
    Binding binding;
    EXPECT_FALSE(binding.bind(table(), folder_.string()));
    const auto boxes = host_.entries("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].card, "Can't Find");
    EXPECT_EQ(boxes[0].detail, "VRN_2_1___RecipInfRpt\n in \nVRN21-05.DLL");
    EXPECT_EQ(binding.loaded_modules().back(), "VRN21-05.DLL");
    EXPECT_EQ(binding.procedure("VRN_2_1___RecipInfRpt"), nullptr);
}

TEST_F(BindingFolderTest, ProceduresMatchWhateverTheirCase) {
    const auto t = parse_binding_table("VRN21-01.DLL\n  vrn_2_1___about\n  VRN_2_1___ABOUT\n");
    Binding binding;
    ASSERT_TRUE(binding.bind(*t, folder_.string()));
    EXPECT_NE(binding.procedure("vrn_2_1___about"), nullptr);
    EXPECT_EQ(binding.procedure("vrn_2_1___about"), binding.procedure("VRN_2_1___ABOUT"));

    const auto wrong = parse_binding_table("VRN21-01.DLL\n  VRN_2_1___Abou\n");
    Binding second;
    EXPECT_FALSE(second.bind(*wrong, folder_.string()));
    EXPECT_EQ(second.failure()->text, "VRN_2_1___Abou\n in \nVRN21-01.DLL");
}

}  // namespace
}  // namespace varnel::shell
