// Reads the exported function names of a shared object from its ELF dynamic symbol
// table, so that procedures can be found by name with letter case ignored (dlsym itself
// only finds exact spellings).
#include <elf.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include <varnel/flow/binding.h>

namespace varnel::flow {
namespace {

struct Elf32 {
    using Ehdr = Elf32_Ehdr;
    using Shdr = Elf32_Shdr;
    using Sym = Elf32_Sym;
    static unsigned char type(const Sym& s) { return ELF32_ST_TYPE(s.st_info); }
    static unsigned char bind(const Sym& s) { return ELF32_ST_BIND(s.st_info); }
    static unsigned char visibility(const Sym& s) { return ELF32_ST_VISIBILITY(s.st_other); }
};
struct Elf64 {
    using Ehdr = Elf64_Ehdr;
    using Shdr = Elf64_Shdr;
    using Sym = Elf64_Sym;
    static unsigned char type(const Sym& s) { return ELF64_ST_TYPE(s.st_info); }
    static unsigned char bind(const Sym& s) { return ELF64_ST_BIND(s.st_info); }
    static unsigned char visibility(const Sym& s) { return ELF64_ST_VISIBILITY(s.st_other); }
};

// A struct read from bytes at offset, when it lies wholly inside them.
template <typename T>
bool read_at(const std::string& bytes, std::uint64_t offset, T& out) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

template <typename E>
std::optional<std::vector<std::string>> read_exports(const std::string& bytes) {
    typename E::Ehdr header;
    if (!read_at(bytes, 0, header)) return std::nullopt;
    if (header.e_type != ET_DYN || header.e_shentsize != sizeof(typename E::Shdr) ||
        header.e_shnum == 0)
        return std::nullopt;

    // The whole section header table lies inside the file.
    const std::uint64_t table_size = std::uint64_t{header.e_shnum} * sizeof(typename E::Shdr);
    if (header.e_shoff > bytes.size() || bytes.size() - header.e_shoff < table_size)
        return std::nullopt;

    auto section = [&](unsigned index, typename E::Shdr& out) {
        return index < header.e_shnum &&
               read_at(bytes, header.e_shoff + std::uint64_t{index} * sizeof(out), out);
    };

    for (unsigned i = 0; i < header.e_shnum; ++i) {
        typename E::Shdr symbols;
        if (!section(i, symbols)) return std::nullopt;
        if (symbols.sh_type != SHT_DYNSYM) continue;

        typename E::Shdr strings;
        if (!section(symbols.sh_link, strings) || strings.sh_type != SHT_STRTAB)
            return std::nullopt;
        if (strings.sh_offset > bytes.size() || bytes.size() - strings.sh_offset < strings.sh_size)
            return std::nullopt;
        const char* names = bytes.data() + strings.sh_offset;

        std::vector<std::string> exports;
        const std::uint64_t count = symbols.sh_size / sizeof(typename E::Sym);
        for (std::uint64_t k = 1; k < count; ++k) {
            typename E::Sym sym;
            if (!read_at(bytes, symbols.sh_offset + k * sizeof(sym), sym)) return std::nullopt;
            const unsigned char type = E::type(sym);
            const unsigned char bind = E::bind(sym);
            if (sym.st_shndx == SHN_UNDEF) continue;
            if (type != STT_FUNC && type != STT_GNU_IFUNC) continue;
            if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
            if (E::visibility(sym) != STV_DEFAULT && E::visibility(sym) != STV_PROTECTED) continue;
            if (sym.st_name >= strings.sh_size) continue;
            const char* name = names + sym.st_name;
            const std::size_t room = strings.sh_size - sym.st_name;
            const std::size_t length = strnlen(name, room);
            if (length == room || length == 0) continue;  // not terminated inside .dynstr
            exports.emplace_back(name, length);
        }
        return exports;
    }
    return std::nullopt;  // no dynamic symbol table
}

}  // namespace

std::optional<std::vector<std::string>> exported_functions(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    if (bytes.size() < EI_NIDENT || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    // Only objects of this machine's byte order can be loaded here at all.
    const unsigned char native =
        std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (static_cast<unsigned char>(bytes[EI_DATA]) != native) return std::nullopt;
    switch (bytes[EI_CLASS]) {
        case ELFCLASS64:
            return read_exports<Elf64>(bytes);
        case ELFCLASS32:
            return read_exports<Elf32>(bytes);
        default:
            return std::nullopt;
    }
}

}  // namespace varnel::flow
