#include "language/LanguageProfileManager.h"

#include <fcntl.h>
#include <simdjson.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {

namespace ondemand = simdjson::ondemand;

struct LanguageProfileManager::ParsedProfile {
    LanguageProfile profile;
    WordSet words1;
    WordSet words2;
    WordSet common;
    // Words to look up like the common ones, kept apart: the letter model learns from the
    // common words, and these forms, chosen for letters the same-script partner lacks, would
    // skew it. Read only when a layout of that partner is wanted too ("rareFormsWith").
    WordSet rareForms;
    std::optional<std::vector<std::string>> rareFormsWith;
    WordSet abbreviations;
    NgramTable bigrams;
    NgramTable trigrams;
    // What was left out of the abbreviations, for the log; empty when nothing was.
    std::string abbreviationProblem;
};

namespace {

// The header is looked for in this much of the file's beginning and of its end, so that a file
// nobody asked for is decided without reading it whole, whichever order its keys are in.
constexpr std::size_t kHeaderWindow = 64 * 1024;
// The largest profiles are about 22 MB; anything far beyond is not a profile (a link to
// /dev/zero, a disk image) and would only exhaust memory.
constexpr std::uint64_t kMaxProfileSize = std::uint64_t{256} << 20;
// How often (in words) the part of a large file already decoded is handed back to the system,
// and in steps of how many bytes (each step costs a TLB flush).
constexpr std::size_t kReleaseInterval = 1024;
constexpr std::size_t kReleaseStep = 4 * 1024 * 1024;

std::size_t pageSize() {
    long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

// The whole file followed by simdjson's zeroed padding: mapped from the file (no copy), or read
// into anonymous memory when it cannot be mapped. The part already decoded can be handed back
// while a large word list is still being read.
class FileBuffer {
public:
    FileBuffer() = default;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer() {
        if (data_) munmap(data_, capacity_);
    }

    bool load(int fd, std::size_t length) {
        pageSize_ = pageSize();
        capacity_ = (length + simdjson::SIMDJSON_PADDING + pageSize_ - 1) / pageSize_ * pageSize_;
        void* memory =
            mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return false;
        data_ = static_cast<char*>(memory);
        length_ = length;
        if (length == 0) return true;
        // Over the start of the zeroed region; pages past the end of the file stay zero.
        void* mapped =
            mmap(data_, length, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0);
        if (mapped != MAP_FAILED) return true;
        return readAt(fd, 0, data_, length);
    }

    const char* data() const { return data_; }
    std::size_t length() const { return length_; }
    simdjson::padded_string_view view() const {
        return simdjson::padded_string_view(data_, length_, capacity_);
    }

    // Gives back the whole pages before `position` (the decoder never reads backwards).
    void releaseBefore(const char* position) {
        if (!data_ || position < data_ || position > data_ + length_) return;
        std::size_t end = static_cast<std::size_t>(position - data_) / pageSize_ * pageSize_;
        if (end < released_ + kReleaseStep + pageSize_) return;
        end -= pageSize_;  // a page of margin behind the current token
        madvise(data_ + released_, end - released_, MADV_DONTNEED);
        released_ = end;
    }

    static bool readAt(int fd, std::size_t offset, char* destination, std::size_t length) {
        std::size_t done = 0;
        while (done < length) {
            ssize_t count =
                ::pread(fd, destination + done, length - done, static_cast<off_t>(offset + done));
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return false;
            done += static_cast<std::size_t>(count);
        }
        return true;
    }

private:
    char* data_ = nullptr;
    std::size_t length_ = 0;
    std::size_t capacity_ = 0;
    std::size_t pageSize_ = 4096;
    std::size_t released_ = 0;
};

// What decides whether a file is wanted; fields stay empty until seen.
struct ProfileHeader {
    std::optional<std::string> code;
    std::optional<std::vector<std::string>> inputSourceIDs;
    bool complete() const { return code && inputSourceIDs; }
};

bool readStringArray(ondemand::value value, std::vector<std::string>& out) {
    ondemand::array array;
    if (value.get_array().get(array)) return false;
    out.clear();
    for (auto element : array) {
        std::string_view text;
        if (element.get_string().get(text)) return false;
        out.emplace_back(text);
    }
    return true;
}

// Reads "code" and "inputSourceIDs" into `header` and stops once both are known; the values in
// between are skipped unread. False when the document is not an object or a header field has
// the wrong type.
bool decodeHeader(ondemand::document& document, ProfileHeader& header) {
    ondemand::object object;
    if (document.get_object().get(object)) return false;
    for (auto field : object) {
        std::string_view key;
        if (field.unescaped_key().get(key)) return false;
        if (key == "code") {
            std::string_view code;
            if (field.value().get_string().get(code)) return false;
            header.code = std::string(code);
        } else if (key == "inputSourceIDs") {
            std::vector<std::string> ids;
            if (!readStringArray(field.value(), ids)) return false;
            header.inputSourceIDs = std::move(ids);
        }
        if (header.complete()) return true;
    }
    return true;
}

// Whole members of the top-level object at the start or the end of a file, made into a
// document of their own: the text up to the last member separator of a prefix, closed with
// "}", or the text after the first member separator of a suffix, opened with "{". The suffix
// is scanned backwards from the end, where no string is open.
std::optional<simdjson::padded_string> membersOf(std::string_view text, bool isPrefix) {
    std::size_t cut = std::string_view::npos;
    int depth = 0;
    bool inString = false;
    auto step = [&](char c) {
        if (c == '{' || c == '[') depth += isPrefix ? 1 : -1;
        if (c == '}' || c == ']') depth += isPrefix ? -1 : 1;
    };
    if (isPrefix) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (inString) {
                if (c == '\\') {
                    ++i;
                } else if (c == '"') {
                    inString = false;
                }
            } else if (c == '"') {
                inString = true;
            } else if (c == ',' && depth == 1) {
                cut = i;
            } else {
                step(c);
            }
        }
    } else {
        for (std::size_t i = text.size(); i-- > 0;) {
            char c = text[i];
            if (c == '"') {
                std::size_t backslashes = 0;
                while (backslashes < i && text[i - 1 - backslashes] == '\\') ++backslashes;
                if (backslashes % 2 == 0) inString = !inString;
            } else if (inString) {
                continue;
            } else if (c == ',' && depth == 1) {
                cut = i;
            } else {
                step(c);
            }
        }
    }
    if (cut == std::string_view::npos) return std::nullopt;
    if (isPrefix) {
        simdjson::padded_string members(cut + 1);
        std::memcpy(members.data(), text.data(), cut);
        members.data()[cut] = '}';
        return members;
    }
    std::size_t tail = text.size() - cut - 1;
    simdjson::padded_string members(tail + 1);
    members.data()[0] = '{';
    std::memcpy(members.data() + 1, text.data() + cut + 1, tail);
    return members;
}

// Looks for the header in the first and last part of a large file. Anything odd there is left
// for the whole file to decide.
ProfileHeader headerFromEnds(ondemand::parser& parser, int fd, std::size_t size) {
    ProfileHeader header;
    std::string window(kHeaderWindow, '\0');
    for (bool isPrefix : {true, false}) {
        std::size_t offset = isPrefix ? 0 : size - kHeaderWindow;
        if (!FileBuffer::readAt(fd, offset, window.data(), kHeaderWindow)) return {};
        std::optional<simdjson::padded_string> members = membersOf(window, isPrefix);
        ondemand::document document;
        ProfileHeader part;
        if (!members || parser.iterate(*members).get(document) || !decodeHeader(document, part)) {
            continue;
        }
        if (!header.code) header.code = std::move(part.code);
        if (!header.inputSourceIDs) header.inputSourceIDs = std::move(part.inputSourceIDs);
        if (header.complete()) break;
    }
    return header;
}

bool isWanted(const ProfileHeader& header, const std::set<std::string>& requested) {
    return std::any_of(header.inputSourceIDs->begin(), header.inputSourceIDs->end(),
                       [&](const std::string& id) { return requested.count(id) > 0; });
}

// A word of a list. Most words carry no escapes and are read straight from the file.
bool readWord(ondemand::value& value, std::string_view& word) {
    std::string_view token = value.raw_json_token();
    if (token.empty() || token.front() != '"') return false;
    std::size_t close = token.rfind('"');
    if (close == 0) return false;
    std::string_view content = token.substr(1, close - 1);
    if (std::memchr(content.data(), '\\', content.size()) == nullptr) {
        word = content;
        return true;
    }
    return !value.get_string().get(word);
}

bool readWordList(ondemand::value value, WordSet& set, FileBuffer* buffer) {
    ondemand::array array;
    if (value.get_array().get(array)) return false;
    std::size_t count = 0;
    if (array.count_elements().get(count)) return false;
    set = WordSet();
    set.reserve(count, count * 24);
    std::size_t index = 0;
    for (auto element : array) {
        ondemand::value item;
        if (element.get(item)) return false;
        std::string_view word;
        if (!readWord(item, word)) return false;
        set.insertDeferred(word);
        if (buffer && ++index % kReleaseInterval == 0) buffer->releaseBefore(word.data());
    }
    set.flush();
    return true;
}

// The optional "abbreviations" list. A broken entry costs only itself and a value that is no
// list only the abbreviations, never the profile: `problem` says what was left out. False only
// for broken JSON.
bool readAbbreviations(ondemand::value value, WordSet& set, std::string& problem) {
    set = WordSet();
    ondemand::array array;
    if (value.get_array().get(array)) {
        problem = "its \"abbreviations\" are not a list; none are used";
        return true;
    }
    std::size_t leftOut = 0;
    std::string first;
    for (auto element : array) {
        ondemand::value item;
        if (element.get(item)) return false;
        ondemand::json_type type;
        if (item.type().get(type)) return false;
        std::string_view word;
        if (type == ondemand::json_type::string) {
            if (item.get_string().get(word)) return false;
            if (LanguageProfileManager::isAbbreviationShape(word)) {
                set.insert(word);
                continue;
            }
        }
        if (leftOut++ == 0) {
            first = type == ondemand::json_type::string ? "\"" + escapedForMessage(word) + "\""
                                                        : std::string("one that is no string");
        }
    }
    if (leftOut > 0) {
        problem = fmt::format(
            "{} of its \"abbreviations\" (the first: {}) are not two to five capital letters "
            "and are left out",
            leftOut, first);
    }
    return true;
}

// Code points of an n-gram key when it has exactly `length` of them.
bool ngramScalars(std::string_view key, std::size_t length, char32_t* out) {
    std::u32string scalars = decodeUtf8(key);
    if (scalars.size() != length) return false;
    std::copy(scalars.begin(), scalars.end(), out);
    return true;
}

// Keys of the wrong length, and weights that are negative or not finite, are left out: the
// scorer's geometric mean takes logarithms of them.
bool usableWeight(double weight) {
    return std::isfinite(weight) && weight >= 0;
}

bool readNgrams(ondemand::value value, std::size_t length, NgramTable& table) {
    ondemand::object object;
    if (value.get_object().get(object)) return false;
    table = NgramTable();
    for (auto field : object) {
        std::string_view key;
        if (field.unescaped_key().get(key)) return false;
        double weight = 0;
        if (field.value().get_double().get(weight)) return false;
        char32_t scalars[3] = {};
        if (!usableWeight(weight) || !ngramScalars(key, length, scalars)) continue;
        table.insert(length == 2 ? NgramTable::packBigram(scalars[0], scalars[1])
                                 : NgramTable::packTrigram(scalars[0], scalars[1], scalars[2]),
                     weight);
    }
    return true;
}

}  // namespace

// Decodes one profile file. The eight keys other than "abbreviations", "rareFormsWith" and
// "rareForms" are required; anything malformed in them rejects the file. The rare forms are
// skipped when "rareFormsWith", before them, names no layout in `requested`.
struct ProfileFileLoader {
    static bool decodeProfile(ondemand::document& document, FileBuffer* buffer,
                              const std::set<std::string>& requested,
                              LanguageProfileManager::ParsedProfile& parsed) {
        ondemand::object object;
        if (document.get_object().get(object)) return false;
        enum : unsigned {
            kCode = 1,
            kDisplayName = 2,
            kInputSourceIDs = 4,
            kWords1 = 8,
            kWords2 = 16,
            kCommonWords = 32,
            kBigrams = 64,
            kTrigrams = 128,
            kAll = 255
        };
        unsigned seen = 0;
        for (auto field : object) {
            std::string_view key;
            if (field.unescaped_key().get(key)) return false;
            ondemand::value value;
            if (field.value().get(value)) return false;
            if (key == "code") {
                std::string_view text;
                if (value.get_string().get(text)) return false;
                parsed.profile.code = std::string(text);
                seen |= kCode;
            } else if (key == "displayName") {
                std::string_view text;
                if (value.get_string().get(text)) return false;
                parsed.profile.displayName = std::string(text);
                seen |= kDisplayName;
            } else if (key == "inputSourceIDs") {
                if (!readStringArray(value, parsed.profile.inputSourceIDs)) return false;
                seen |= kInputSourceIDs;
            } else if (key == "words1") {
                if (!readWordList(value, parsed.words1, buffer)) return false;
                seen |= kWords1;
            } else if (key == "words2") {
                if (!readWordList(value, parsed.words2, buffer)) return false;
                seen |= kWords2;
            } else if (key == "commonWords") {
                if (!readWordList(value, parsed.common, buffer)) return false;
                seen |= kCommonWords;
            } else if (key == "rareFormsWith") {
                parsed.rareFormsWith.emplace();
                if (!readStringArray(value, *parsed.rareFormsWith)) return false;
            } else if (key == "rareForms") {
                const auto& with = parsed.rareFormsWith;
                const bool wanted =
                    !with || std::any_of(with->begin(), with->end(), [&](const std::string& id) {
                        return requested.count(id) > 0;
                    });
                if (wanted && !readWordList(value, parsed.rareForms, buffer)) return false;
            } else if (key == "abbreviations") {
                if (!readAbbreviations(value, parsed.abbreviations, parsed.abbreviationProblem))
                    return false;
            } else if (key == "bigrams") {
                if (!readNgrams(value, 2, parsed.bigrams)) return false;
                seen |= kBigrams;
            } else if (key == "trigrams") {
                if (!readNgrams(value, 3, parsed.trigrams)) return false;
                seen |= kTrigrams;
            }
        }
        return seen == kAll;
    }

    // What kept the file out: nothing when it was registered or is simply not wanted, else
    // why it could not be (unreadable, not a profile, malformed, or claiming what another file
    // already serves).
    static std::optional<std::string> loadFile(LanguageProfileManager& manager,
                                               const std::string& path,
                                               const std::set<std::string>& requested,
                                               ondemand::parser& parser) {
        // Never blocks: a FIFO put in place of a profile must not hang the load.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::string("cannot be opened: ") + std::strerror(errno);
        struct FdCloser {
            int fd;
            ~FdCloser() { ::close(fd); }
        } closer{fd};
        struct stat info {};
        if (fstat(fd, &info) != 0) return std::string("cannot be read: ") + std::strerror(errno);
        if (!S_ISREG(info.st_mode)) return std::string("is not a regular file");
        if (static_cast<std::uint64_t>(info.st_size) > kMaxProfileSize) {
            return "is larger than " + std::to_string(kMaxProfileSize >> 20) + " MiB";
        }
        const auto size = static_cast<std::size_t>(info.st_size);

        // Decide from the ends of a large file when its header is there: the rest of a file
        // nobody asked for is never read.
        ProfileHeader header;
        if (size > 2 * kHeaderWindow) {
            header = headerFromEnds(parser, fd, size);
            if (header.complete() && !isWanted(header, requested)) return std::nullopt;
        }
        FileBuffer buffer;
        if (!buffer.load(fd, size)) return std::string("cannot be read: ") + std::strerror(errno);
        ondemand::document document;
        if (auto error = parser.iterate(buffer.view()).get(document)) {
            return std::string("is not JSON: ") + simdjson::error_message(error);
        }
        if (!header.complete()) {
            header = ProfileHeader();
            if (!decodeHeader(document, header) || !header.complete()) {
                return std::string(
                    "is not a complete language profile (broken JSON, or no \"code\" or "
                    "\"inputSourceIDs\")");
            }
            if (!isWanted(header, requested)) return std::nullopt;
            document.rewind();
        }
        LanguageProfileManager::ParsedProfile parsed;
        if (!decodeProfile(document, &buffer, requested, parsed)) {
            return std::string("is malformed: a field has the wrong type, or text is not UTF-8");
        }
        if (parsed.profile.code != *header.code ||
            parsed.profile.inputSourceIDs != *header.inputSourceIDs) {
            return "names its language twice, differently (\"" + *header.code + "\" and \"" +
                   parsed.profile.code + "\")";
        }
        // Two files for one language or one layout would replace each other unseen.
        for (const auto& [file, profile] : manager.loadedFiles_) {
            const LanguageProfile& other = manager.profiles_[profile];
            if (other.code == parsed.profile.code) {
                return "serves language \"" + other.code + "\", which " + file + " serves already";
            }
            for (const std::string& id : parsed.profile.inputSourceIDs) {
                if (std::find(other.inputSourceIDs.begin(), other.inputSourceIDs.end(), id) !=
                    other.inputSourceIDs.end()) {
                    return "serves layout \"" + id + "\", which " + file + " serves already";
                }
            }
        }
        if (!parsed.abbreviationProblem.empty()) {
            log::warning(LogCategory::pipeline, "Language profile {}: {}; the rest of it is used",
                         escapedForMessage(path), parsed.abbreviationProblem);
        }
        manager.loadedFiles_.emplace_back(path, manager.profiles_.size());
        manager.registerParsed(std::move(parsed));
        return std::nullopt;
    }
};

LanguageProfileManager::LanguageProfileManager(std::string profileDirectory)
    : directory_(std::move(profileDirectory)) {}

void LanguageProfileManager::loadProfiles(const std::set<std::string>& requested) {
    if (requested.empty() || directory_.empty()) return;
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
        const std::filesystem::path& path = entry.path();
        std::string name = path.filename().string();
        if (name.empty() || name.front() == '.' || path.extension() != ".json") continue;
        files.push_back(path.string());
    }
    // In name order, so which of two profiles listing one ID wins does not depend on the file
    // system.
    std::sort(files.begin(), files.end());
    // One parser for the whole load; each file's buffer is freed before the next is read.
    ondemand::parser parser;
    for (const std::string& file : files) {
        if (std::optional<std::string> problem =
                ProfileFileLoader::loadFile(*this, file, requested, parser)) {
            log::error(LogCategory::pipeline, "Language profile {} left out: it {}",
                       escapedForMessage(file), *problem);
            loadProblems_.push_back({file, std::move(*problem)});
        }
    }
}

void LanguageProfileManager::registerProfile(const LanguageProfileData& data) {
    ParsedProfile parsed;
    parsed.profile = data.profile;
    for (const std::string& word : data.words1) parsed.words1.insert(word);
    for (const std::string& word : data.words2) parsed.words2.insert(word);
    for (const std::string& word : data.commonWords) parsed.common.insert(word);
    for (const std::string& word : data.abbreviations)
        if (isAbbreviationShape(word)) parsed.abbreviations.insert(word);
    char32_t scalars[3] = {};
    for (const auto& [key, weight] : data.bigrams) {
        if (usableWeight(weight) && ngramScalars(key, 2, scalars)) {
            parsed.bigrams.insert(NgramTable::packBigram(scalars[0], scalars[1]), weight);
        }
    }
    for (const auto& [key, weight] : data.trigrams) {
        if (usableWeight(weight) && ngramScalars(key, 3, scalars)) {
            parsed.trigrams.insert(NgramTable::packTrigram(scalars[0], scalars[1], scalars[2]),
                                   weight);
        }
    }
    registerParsed(std::move(parsed));
}

void LanguageProfileManager::registerParsed(ParsedProfile&& parsed) {
    const std::size_t index = profiles_.size();
    profiles_.push_back(parsed.profile);
    for (const std::string& id : parsed.profile.inputSourceIDs) {
        profileIndexByInputSourceID_[id] = index;
    }

    const std::string& code = parsed.profile.code;
    auto found = std::find_if(tables_.begin(), tables_.end(),
                              [&](const LanguageTables& t) { return t.code == code; });
    if (found == tables_.end()) {
        tables_.push_back(LanguageTables{code, {}, {}, {}, {}, {}, {}, {}, {}, {}});
        found = tables_.end() - 1;
    }
    LanguageTables& tables = *found;
    tables.words1 = std::make_shared<const WordSet>(std::move(parsed.words1));
    tables.words2 = std::make_shared<const WordSet>(std::move(parsed.words2));
    tables.common = std::make_shared<const WordSet>(std::move(parsed.common));
    tables.rareForms = std::make_shared<const WordSet>(std::move(parsed.rareForms));
    tables.abbreviations = std::make_shared<const WordSet>(std::move(parsed.abbreviations));
    tables.folded.reset();
    if (foldArabic("", code)) {
        auto folded = std::make_shared<WordSet>();
        for (const auto& set : {tables.words1, tables.words2, tables.common}) {
            set->forEachWord([&](std::u32string_view word) {
                if (auto form = foldArabic(encodeUtf8(word), code)) folded->insert(*form);
            });
        }
        tables.folded = std::move(folded);
    }
    tables.bigrams = std::make_shared<const NgramTable>(std::move(parsed.bigrams));
    tables.trigrams = std::make_shared<const NgramTable>(std::move(parsed.trigrams));
    tables.letters.reset();
    if (std::optional<LetterModel> letters = LetterModel::learn(*tables.common))
        tables.letters = std::make_shared<const LetterModel>(std::move(*letters));
}

// --- Lookups ---

const LanguageProfile* LanguageProfileManager::profileByInputSourceID(
    std::string_view inputSourceID) const {
    auto found = profileIndexByInputSourceID_.find(std::string(inputSourceID));
    return found == profileIndexByInputSourceID_.end() ? nullptr : &profiles_[found->second];
}

std::vector<std::string> LanguageProfileManager::languageCodes() const {
    std::vector<std::string> codes;
    for (const LanguageProfile& profile : profiles_) {
        if (std::find(codes.begin(), codes.end(), profile.code) == codes.end()) {
            codes.push_back(profile.code);
        }
    }
    return codes;
}

const LanguageProfileManager::LanguageTables* LanguageProfileManager::tables(
    std::string_view code) const {
    for (const LanguageTables& t : tables_) {
        if (t.code == code) return &t;
    }
    return nullptr;
}

const NgramTable* LanguageProfileManager::bigrams(std::string_view code) const {
    const LanguageTables* t = tables(code);
    return t ? t->bigrams.get() : nullptr;
}

const NgramTable* LanguageProfileManager::trigrams(std::string_view code) const {
    const LanguageTables* t = tables(code);
    return t ? t->trigrams.get() : nullptr;
}

const WordSet* LanguageProfileManager::words1Set(std::string_view code) const {
    const LanguageTables* t = tables(code);
    return t ? t->words1.get() : nullptr;
}

const WordSet* LanguageProfileManager::words2Set(std::string_view code) const {
    const LanguageTables* t = tables(code);
    return t ? t->words2.get() : nullptr;
}

const WordSet* LanguageProfileManager::commonWordSet(std::string_view code) const {
    const LanguageTables* t = tables(code);
    return t ? t->common.get() : nullptr;
}

const WordSet* LanguageProfileManager::foldedWordSet(std::string_view code) const {
    const LanguageTables* t = tables(code);
    return t ? t->folded.get() : nullptr;
}

const WordSet* LanguageProfileManager::abbreviationSet(std::string_view code) const {
    const LanguageTables* t = tables(code);
    return t ? t->abbreviations.get() : nullptr;
}

const LetterModel* LanguageProfileManager::letterModel(std::string_view code) const {
    const LanguageTables* t = tables(code);
    return t ? t->letters.get() : nullptr;
}

double LanguageProfileManager::bigramWeight(std::string_view code, char32_t first,
                                            char32_t second) const {
    const NgramTable* table = bigrams(code);
    return table ? table->bigram(first, second) : 0.0;
}

double LanguageProfileManager::trigramWeight(std::string_view code, char32_t first, char32_t second,
                                             char32_t third) const {
    const NgramTable* table = trigrams(code);
    return table ? table->trigram(first, second, third) : 0.0;
}

std::vector<std::string> LanguageProfileManager::allWords(std::string_view code) const {
    std::vector<std::string> words;
    const LanguageTables* t = tables(code);
    if (!t) return words;
    WordSet seen;
    for (const auto& set : {t->words1, t->words2, t->common, t->rareForms}) {
        set->forEachWord([&](std::u32string_view word) {
            std::string utf8 = encodeUtf8(word);
            if (seen.insert(utf8)) words.push_back(std::move(utf8));
        });
    }
    return words;
}

bool LanguageProfileManager::isNormalizedInWordSet(std::u32string_view normalized,
                                                   const LanguageTables& t) const {
    switch (WordSet::characterCount(normalized)) {
        case 0:
            return false;
        case 1:
            return t.words1->containsNormalized(normalized);
        case 2:
            return t.words2->containsNormalized(normalized);
        default:
            return t.common->containsNormalized(normalized) ||
                   t.rareForms->containsNormalized(normalized);
    }
}

bool LanguageProfileManager::isInWordSet(std::string_view word, std::string_view code) const {
    const LanguageTables* t = tables(code);
    if (!t) return false;
    thread_local std::u32string normalized;
    normalized.clear();
    WordSet::appendNormalized(word, normalized);
    return isNormalizedInWordSet(normalized, *t);
}

bool LanguageProfileManager::isKnownWord(std::string_view word, std::string_view code) const {
    const LanguageTables* t = tables(code);
    if (!t) return false;
    std::u32string normalized = WordSet::normalizeWord(word);
    if (isNormalizedInWordSet(normalized, *t)) return true;

    const bool hasHyphen = normalized.find(U'-') != std::u32string::npos;
    std::string lower = hasHyphen || t->folded ? encodeUtf8(normalized) : std::string();
    if (hasHyphen) {
        if (auto parts = hyphenParts(lower)) {
            bool allKnown = std::all_of(parts->begin(), parts->end(), [&](const std::string& p) {
                return isNormalizedInWordSet(WordSet::normalizeWord(p), *t);
            });
            if (allKnown) return true;
        }
    }
    // Only words with a run of three equal code points can have an elongation variant.
    bool mayBeElongated = false;
    for (std::size_t i = 2; i < normalized.size() && !mayBeElongated; ++i) {
        mayBeElongated = normalized[i] == normalized[i - 1] && normalized[i] == normalized[i - 2];
    }
    if (!mayBeElongated && WordSet::characterCount(normalized) != normalized.size()) {
        mayBeElongated = true;  // clusters of several code points: let the real test decide
    }
    if (mayBeElongated) {
        if (lower.empty()) lower = encodeUtf8(normalized);
        for (const std::string& variant : elongationVariants(lower)) {
            if (isNormalizedInWordSet(WordSet::normalizeWord(variant), *t)) return true;
        }
    }
    if (t->folded) {
        if (auto folded = foldArabic(lower, code)) return t->folded->contains(*folded);
    }
    return false;
}

bool LanguageProfileManager::isAbbreviation(std::string_view word, std::string_view code) const {
    const LanguageTables* t = tables(code);
    return t && t->abbreviations->contains(word);
}

bool LanguageProfileManager::isAbbreviationShape(std::string_view word) {
    const std::size_t length = graphemeCount(word);
    if (length < 2 || length > kMaxAbbreviationLength) return false;
    for (char32_t c : decodeUtf8(word))
        if (!isLetter(c) || !isUppercase(c)) return false;
    return true;
}

// --- Variants ---

namespace {

std::vector<std::string> characters(std::string_view word) {
    return graphemeClusters(word);
}

bool isLetterCharacter(const std::string& character) {
    std::u32string scalars = decodeUtf8(character);
    return !scalars.empty() && isLetter(scalars.front());
}

}  // namespace

std::optional<std::vector<std::string>> LanguageProfileManager::hyphenParts(std::string_view word) {
    if (word.find('-') == std::string_view::npos) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t hyphen = word.find('-', start);
        parts.emplace_back(word.substr(start, hyphen - start));
        if (hyphen == std::string_view::npos) break;
        start = hyphen + 1;
    }
    if (parts.size() < 2) return std::nullopt;
    for (const std::string& part : parts) {
        std::vector<std::string> chars = characters(part);
        if (chars.size() < 2 || !std::all_of(chars.begin(), chars.end(), isLetterCharacter)) {
            return std::nullopt;
        }
    }
    return parts;
}

std::vector<std::string> LanguageProfileManager::elongationVariants(std::string_view word) {
    std::vector<std::string> chars = characters(word);
    bool hasRun = false;
    std::string cutToOne;
    std::string cutToTwo;
    for (std::size_t i = 0; i < chars.size();) {
        std::size_t end = i;
        while (end < chars.size() && chars[end] == chars[i]) ++end;
        std::size_t run = end - i;
        if (run >= 3) {
            hasRun = true;
            cutToOne += chars[i];
            cutToTwo += chars[i] + chars[i];
        } else {
            for (std::size_t k = i; k < end; ++k) {
                cutToOne += chars[k];
                cutToTwo += chars[k];
            }
        }
        i = end;
    }
    if (!hasRun) return {};
    if (cutToOne == cutToTwo) return {cutToOne};
    return {cutToOne, cutToTwo};
}

std::optional<std::string> LanguageProfileManager::foldArabic(std::string_view word,
                                                              std::string_view code) {
    if (code != "ar") return std::nullopt;
    std::u32string scalars = decodeUtf8(word);
    for (char32_t& c : scalars) {
        if (c == 0x0623 || c == 0x0625 || c == 0x0622 || c == 0x0671) c = 0x0627;
    }
    if (!scalars.empty()) {
        if (scalars.back() == 0x0629) {
            scalars.back() = 0x0647;
        } else if (scalars.back() == 0x0649) {
            scalars.back() = 0x064A;
        }
    }
    return encodeUtf8(scalars);
}

}  // namespace tavix
