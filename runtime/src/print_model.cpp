#include <varnel/print_model.h>

#include <cstdio>
#include <cstring>

namespace varnel {

// Finished pages in a temporary file, each as its size and its bytes: the cards with
// their definition's number in the spool's table, option, mode, place, font, file and
// values. The file has no name (it goes when it is closed, or with the program).
class PageSpool {
  public:
    PageSpool() : file_(std::tmpfile()) {}
    ~PageSpool() {
        if (file_) std::fclose(file_);
    }
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;
    bool good() const { return file_ != nullptr && !failed_; }
    int pages() const { return pages_; }

    void write(const PrintedPage& page) {
        std::string b;
        put_number(b, page.cards.size());
        for (const PrintedCard& c : page.cards) {
            put_number(b, def_number(c.def));
            put_number(b, static_cast<std::uint64_t>(static_cast<std::int64_t>(c.option)));
            put_number(b, static_cast<std::uint64_t>(static_cast<std::int64_t>(c.mode)));
            put_number(b, static_cast<std::uint64_t>(static_cast<std::int64_t>(c.y)));
            put_text(b, c.font);
            put_text(b, c.file);
            put_number(b, c.values.size());
            for (const Value& v : c.values) {
                b.push_back(static_cast<char>(v.type));
                put_text(b, v.text);
                put_real(b, v.number);
                put_number(b, v.texts.size());
                for (const std::string& t : v.texts) put_text(b, t);
                put_number(b, v.numbers.size());
                for (const double d : v.numbers) put_real(b, d);
            }
        }
        std::string size;
        put_number(size, b.size());
        if (!file_ || std::fseek(file_, 0, SEEK_END) != 0 ||
            std::fwrite(size.data(), 1, size.size(), file_) != size.size() ||
            std::fwrite(b.data(), 1, b.size(), file_) != b.size())
            failed_ = true;
        ++pages_;
    }

    // Calls visit with each page in turn; false when one cannot be read.
    bool each(const std::function<bool(const PrintedPage&)>& visit) const {
        if (!good() || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
        std::string b;
        for (int n = 0; n < pages_; ++n) {
            std::uint64_t size = 0;
            if (!read_number(size) || size > (1u << 30)) return false;
            b.resize(size);
            if (std::fread(b.data(), 1, b.size(), file_) != b.size()) return false;
            PrintedPage page;
            std::size_t at = 0;
            if (!parse(b, at, page)) return false;
            if (!visit(page)) return true;
        }
        return true;
    }

  private:
    static void put_number(std::string& b, std::uint64_t v) {
        do {
            const auto low = static_cast<unsigned char>(v & 0x7F);
            v >>= 7;
            b.push_back(static_cast<char>(v ? low | 0x80 : low));
        } while (v);
    }
    static void put_text(std::string& b, const std::string& t) {
        put_number(b, t.size());
        b += t;
    }
    static void put_real(std::string& b, double d) {
        char raw[sizeof d];
        std::memcpy(raw, &d, sizeof d);
        b.append(raw, sizeof d);
    }
    static bool get_number(const std::string& b, std::size_t& at, std::uint64_t& v) {
        v = 0;
        for (int shift = 0; at < b.size() && shift < 64; shift += 7) {
            const auto c = static_cast<unsigned char>(b[at++]);
            v |= std::uint64_t{c & 0x7Fu} << shift;
            if (!(c & 0x80)) return true;
        }
        return false;
    }
    static bool get_int(const std::string& b, std::size_t& at, int& v) {
        std::uint64_t u = 0;
        if (!get_number(b, at, u)) return false;
        v = static_cast<int>(static_cast<std::int64_t>(u));
        return true;
    }
    static bool get_text(const std::string& b, std::size_t& at, std::string& t) {
        std::uint64_t n = 0;
        if (!get_number(b, at, n) || n > b.size() - at) return false;
        t.assign(b, at, n);
        at += n;
        return true;
    }
    static bool get_real(const std::string& b, std::size_t& at, double& d) {
        if (b.size() - at < sizeof d) return false;
        std::memcpy(&d, b.data() + at, sizeof d);
        at += sizeof d;
        return true;
    }
    bool read_number(std::uint64_t& v) const {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const int c = std::fgetc(file_);
            if (c == EOF) return false;
            v |= std::uint64_t{static_cast<unsigned>(c) & 0x7Fu} << shift;
            if (!(c & 0x80)) return true;
        }
        return false;
    }
    bool parse(const std::string& b, std::size_t& at, PrintedPage& page) const {
        std::uint64_t cards = 0;
        if (!get_number(b, at, cards)) return false;
        for (std::uint64_t i = 0; i < cards; ++i) {
            PrintedCard c;
            std::uint64_t def = 0, values = 0;
            if (!get_number(b, at, def) || def >= defs_.size()) return false;
            c.def = defs_[def];
            if (!get_int(b, at, c.option) || !get_int(b, at, c.mode) || !get_int(b, at, c.y) ||
                !get_text(b, at, c.font) || !get_text(b, at, c.file) || !get_number(b, at, values))
                return false;
            c.values.resize(values);
            for (Value& v : c.values) {
                if (at >= b.size()) return false;
                v.type = static_cast<Value::Type>(b[at++]);
                std::uint64_t n = 0;
                if (!get_text(b, at, v.text) || !get_real(b, at, v.number) || !get_number(b, at, n))
                    return false;
                v.texts.resize(n);
                for (std::string& t : v.texts)
                    if (!get_text(b, at, t)) return false;
                if (!get_number(b, at, n)) return false;
                v.numbers.resize(n);
                for (double& d : v.numbers)
                    if (!get_real(b, at, d)) return false;
            }
            page.cards.push_back(std::move(c));
        }
        return true;
    }
    std::uint64_t def_number(const std::shared_ptr<const CardDef>& def) {
        const auto it = numbers_.find(def.get());
        if (it != numbers_.end()) return it->second;
        defs_.push_back(def);
        return numbers_[def.get()] = defs_.size() - 1;
    }

    std::FILE* file_;
    bool failed_ = false;
    int pages_ = 0;
    std::vector<std::shared_ptr<const CardDef>> defs_;
    std::map<const CardDef*, std::uint64_t> numbers_;
};

void PrintJob::place(const Card& card, int option, int page_mode, const std::string& file) {
    if (!page_open) {
        open_page = PrintedPage{};
        page_open = true;
        next_y = 0;
    }
    PrintedCard printed;
    printed.def = card.shared_def();
    printed.values.reserve(card.def().objects.size());
    for (std::size_t i = 0; i < card.def().objects.size(); ++i)
        printed.values.push_back(card.get(static_cast<int>(i)));
    printed.option = option;
    printed.mode = page_mode;
    printed.y = next_y;
    printed.font = font;
    printed.file = file;
    open_page.cards.push_back(std::move(printed));
    next_y += card.def().height;
    if (page_mode == 1) finish();
}

void PrintJob::finish() {
    if (!page_open) return;
    if (spool_) {
        if (!last_finished_.cards.empty()) spool_->write(last_finished_);
        last_finished_ = std::move(open_page);
    } else {
        pages.push_back(std::move(open_page));
    }
    open_page = PrintedPage{};
    page_open = false;
    next_y = 0;
}

bool PrintJob::spool_pages() {
    if (spool_) return true;
    auto spool = std::make_shared<PageSpool>();
    if (!spool->good()) return false;
    for (const PrintedPage& page : pages) spool->write(page);
    pages.clear();
    spool_ = std::move(spool);
    return spool_->good();
}

int PrintJob::finished_pages() const {
    return static_cast<int>(pages.size()) + (spool_ ? spool_->pages() : 0) +
           (last_finished_.cards.empty() ? 0 : 1);
}

int PrintJob::page_count() const {
    return finished_pages() + (page_open && !open_page.cards.empty() ? 1 : 0);
}

bool PrintJob::each_page(
    const std::function<bool(const PrintedPage& page, int number)>& visit) const {
    int number = 0;
    bool more = true;
    if (spool_ &&
        !spool_->each([&](const PrintedPage& page) { return more = visit(page, ++number); }))
        return false;
    if (more && !last_finished_.cards.empty()) more = visit(last_finished_, ++number);
    for (std::size_t i = 0; more && i < pages.size(); ++i) more = visit(pages[i], ++number);
    if (more && page_open && !open_page.cards.empty()) visit(open_page, ++number);
    return true;
}

const PrintedCard* PrintJob::last_placed(int* page) const {
    const PrintedPage* p = nullptr;
    if (page_open && !open_page.cards.empty())
        p = &open_page;
    else if (!pages.empty())
        p = &pages.back();
    else if (!last_finished_.cards.empty())
        p = &last_finished_;
    if (!p) return nullptr;
    if (page) *page = finished_pages() + (p == &open_page ? 1 : 0);
    return &p->cards.back();
}

}  // namespace varnel
