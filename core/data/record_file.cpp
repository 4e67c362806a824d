/*
 * Parses named-field record files into one byte buffer plus a directory of record positions, and
 * reads typed field values in place. Parse checks every record, descriptor and value range before
 * keeping anything, so the later walks rely on those bounds. A Row is a file pointer and index;
 * each read calls RecordFile::Field, which walks that record's descriptors in order, then turns
 * the located bytes into an integer, double, text or list. FieldValue and Row point into the
 * file's buffer, so a later Read, Parse or Clear leaves them dangling.
 */
#include "core/data/record_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

#include "core/platform/platform.h"
#include "core/text/text.h"

namespace ashen::data {

namespace {

// A field count outside 1..1000 marks the bytes as not a record, and the whole parse fails.
constexpr int32_t kMostFields = 1000;

uint32_t U32At(const unsigned char* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

int32_t I32At(const unsigned char* at) { return static_cast<int32_t>(U32At(at)); }

int16_t I16At(const unsigned char* at) {
    // The two bytes are joined unsigned and then sign-extended through int16_t, so 0xFF, 0xFF
    // gives -1.
    return static_cast<int16_t>(static_cast<uint16_t>(at[0] | at[1] << 8));
}

double RealAt(const unsigned char* at) {
    const uint64_t bits = static_cast<uint64_t>(U32At(at)) | static_cast<uint64_t>(U32At(at + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Size above 4, a leading length of size - 4, and a zero last byte.
bool TextShaped(const FieldValue& value) {
    // Example: a 9-byte value starting with 5 and ending in a zero holds up to four characters
    // before its zero.
    return value.size > 4 && U32At(value.data) == value.size - 4 && value.data[value.size - 1] == 0;
}

std::string TextOf(const FieldValue& value) {
    if (!value.found || !TextShaped(value)) return {};
    const char* begin = reinterpret_cast<const char*>(value.data + 4);
    // TextShaped guarantees a zero in the last byte, so the text ends at the first zero: bytes
    // "ab", 0, "d", 0 give "ab".
    const void* zero = std::memchr(begin, 0, value.size - 4);
    return std::string(begin, zero ? static_cast<const char*>(zero) : begin + (value.size - 4));
}

bool IntOf(const FieldValue& value, int32_t& out) {
    // Any other size, including 8, gives false, so Int and Flag fall back instead of reading part
    // of a value.
    if (!value.found) return false;
    switch (value.size) {
    case 4: out = I32At(value.data); return true;
    case 2: out = I16At(value.data); return true;
    case 1: out = value.data[0]; return true;
    default: return false;
    }
}

// A value of whole `Width`-byte items that is not text-shaped, read item by item.
template <class T, uint32_t Width>
std::vector<T> ListOf(const FieldValue& value, T (*read)(const unsigned char*)) {
    std::vector<T> values;
    // Text-shaped values are refused so that a 12-byte text is not read as three integers; a
    // 12-byte non-text value with Width 4 gives three items.
    if (!value.found || value.size == 0 || value.size % Width != 0 || TextShaped(value)) return values;
    values.reserve(value.size / Width);
    for (uint32_t at = 0; at < value.size; at += Width) values.push_back(read(value.data + at));
    return values;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The record's descriptors in file order: for each, its name and the place of
// its offset and size.
template <class Visit>
void EachDescriptor(const unsigned char* bytes, const RecordFile::Entry& entry, Visit visit) {
    const unsigned char* p = bytes + entry.fields;
    for (uint32_t k = 0; k < entry.count; ++k) {
        const unsigned length = p[0];
        // p[0] is L, the name is the L-1 bytes after it, the zero sits at p+L, and offset and size
        // follow at p+L+1 and p+L+5; the next descriptor starts L+9 bytes on, so for "name" (L =
        // 5) it is 14 bytes later. Nothing is bounds-checked here, so only directories Parse
        // accepted may be walked; a visit returning false stops the walk.
        if (!visit(std::string_view(reinterpret_cast<const char*>(p + 1), length - 1), p + length + 1)) return;
        p += length + 9;
    }
}

}  // namespace

// ---- RecordFile -------------------------------------------------------------

bool RecordFile::Read(const std::string& path, uint32_t start) {
    // Cleared first so every failed return leaves the file empty; an exception from reading
    // becomes false.
    Clear();
    std::string bytes;
    try {
        if (platform::ReadWhole(path, bytes) != platform::kOk) return false;
    } catch (const std::exception&) {
        return false;
    }
    return Parse(std::move(bytes), start);
}

void RecordFile::Clear() {
    std::string().swap(m_bytes);
    std::vector<Entry>().swap(m_directory);
}

bool RecordFile::Parse(std::string bytes, uint32_t start) {
    Clear();
    const size_t len = bytes.size();
    // Offsets are kept in 32 bits.
    if (len < start || len > std::numeric_limits<uint32_t>::max()) return false;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::vector<Entry> directory;
    size_t i = start;
    bool broken = false;
    try {
        // Eight bytes is the least that may start another record; a shorter tail ends the loop and
        // then fails the i == len check below.
        while (len - i >= 8) {
            const int32_t n = I32At(b + i);
            if (n < 1 || n > kMostFields) {
                broken = true;
                break;
            }
            size_t p = i + 4;
            size_t length = 0;
            for (int32_t k = 1; k <= n && !broken; ++k) {
                if (p >= len) {
                    broken = true;
                    break;
                }
                length = b[p];
                // Each descriptor needs at least one name byte, room for its L+9 bytes, a zero at
                // p+L and no zero inside the name.
                if (length < 2 || len - p < length + 9 || b[p + length] != 0 ||
                    std::memchr(b + p + 1, 0, length - 1) != nullptr) {
                    broken = true;
                    break;
                }
                // p stays on the last descriptor rather than moving past it, because the data
                // length is located from it using its own L.
                if (k < n) p += length + 9;
            }
            if (broken) break;
            // The data length follows the last descriptor; the data follows it.
            if (len - p < length + 13) {
                broken = true;
                break;
            }
            // Worked case: one field "id" (L = 3) in a record at 0 puts the descriptor at 4, D at
            // 4 + 3 + 9 = 16 and the data at 20; the next record starts at 20 + D.
            const size_t q = p + length + 13;
            const uint32_t d = U32At(b + p + length + 9);
            if (d > len - q) {
                broken = true;
                break;
            }
            Entry entry;
            entry.fields = static_cast<uint32_t>(i + 4);
            entry.count = static_cast<uint32_t>(n);
            entry.data = static_cast<uint32_t>(q);
            entry.length = d;
            EachDescriptor(b, entry, [&](std::string_view, const unsigned char* place) {
                // Offset plus size is summed in 64 bits so two large u32 values cannot wrap past
                // the check; every value must lie inside D.
                if (static_cast<uint64_t>(U32At(place)) + U32At(place + 4) > d) broken = true;
                return !broken;
            });
            if (broken) break;
            directory.push_back(entry);
            i = q + d;
        }
    } catch (const std::exception&) {
        return false;
    }
    // Also fails when no record was found, as when start equals the file length; only now are the
    // buffer and directory kept.
    if (broken || i != len || directory.empty()) return false;
    m_bytes = std::move(bytes);
    m_directory = std::move(directory);
    return true;
}

data::Row RecordFile::Row(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_directory.size()) return data::Row();
    return data::Row(this, index);
}

FieldValue RecordFile::Field(int32_t record, std::string_view name) const {
    FieldValue value;
    if (record < 0 || static_cast<size_t>(record) >= m_directory.size()) return value;
    const Entry& entry = m_directory[static_cast<size_t>(record)];
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_bytes.data());
    EachDescriptor(bytes, entry, [&](std::string_view field, const unsigned char* place) {
        // The first descriptor with the name wins, and the walk stops there even when its value
        // lies outside the data, leaving found false but size set.
        if (field.size() != name.size() || field != name) return true;
        const uint32_t offset = U32At(place);
        value.size = U32At(place + 4);
        if (static_cast<uint64_t>(offset) + value.size <= entry.length) {
            value.found = true;
            value.data = bytes + entry.data + offset;
        }
        return false;
    });
    return value;
}

int32_t RecordFile::IndexByName(const std::string& text) const {
    const std::string wanted = text::Lower(text);
    if (wanted.empty()) return -1;
    // Every record's name is tried before any desc, so a name match late in the file beats a desc
    // match early in it; empty text returns -1 before any search.
    for (const char* field : {"name", "desc"}) {
        for (size_t r = 0; r < m_directory.size(); ++r) {
            const int32_t index = static_cast<int32_t>(r);
            if (text::Lower(TextOf(Field(index, field))) == wanted) return index;
        }
    }
    return -1;
}

// ---- Row --------------------------------------------------------------------

FieldValue Row::Field(std::string_view name) const {
    if (!m_file) return FieldValue();
    return m_file->Field(m_index, name);
}

int32_t Row::Int(std::string_view name, int32_t fallback) const {
    int32_t value = fallback;
    return IntOf(Field(name), value) ? value : fallback;
}

double Row::Real(std::string_view name, double fallback) const {
    const FieldValue value = Field(name);
    // NaN and infinities give the fallback, as do missing values and sizes other than 8.
    if (!value.found || value.size != 8) return fallback;
    const double real = RealAt(value.data);
    return std::isfinite(real) ? real : fallback;
}

std::string Row::Text(std::string_view name) const { return TextOf(Field(name)); }

std::vector<uint32_t> Row::Ints(std::string_view name) const { return ListOf<uint32_t, 4>(Field(name), &U32At); }

std::vector<double> Row::Reals(std::string_view name) const { return ListOf<double, 8>(Field(name), &RealAt); }

std::string Row::Bytes(std::string_view name) const {
    const FieldValue value = Field(name);
    if (!value.found) return {};
    // For text the copy includes the 4-byte length prefix and the trailing zero.
    return std::string(reinterpret_cast<const char*>(value.data), value.size);
}

std::vector<std::string> Row::FieldNames() const {
    std::vector<std::string> names;
    // The index is checked because a Row built directly may name a record that does not exist.
    if (!m_file || m_index < 0 || static_cast<size_t>(m_index) >= m_file->RecordCount()) return names;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_file->Bytes().data());
    EachDescriptor(bytes, m_file->Directory()[static_cast<size_t>(m_index)],
                   [&](std::string_view field, const unsigned char*) {
                       names.emplace_back(field);
                       return true;
                   });
    return names;
}

bool Row::Has(std::string_view name) const { return Field(name).found; }

bool Row::Flag(std::string_view name) const {
    int32_t value = 0;
    return IntOf(Field(name), value) && value != 0;
}

// ---- searches and value texts -------------------------------------------------

std::vector<int32_t> Names(const RecordFile& file, const std::string& text, size_t most) {
    const std::string wanted = text::Lower(text);
    std::vector<int32_t> found;
    // Stops once `most` indices are found; records whose name and desc are both empty or all
    // spaces are never returned, even for empty text.
    for (size_t r = 0; r < file.RecordCount() && found.size() < most; ++r) {
        const Row row = file.Row(static_cast<int32_t>(r));
        const std::string name = text::Lower(row.Text("name"));
        const std::string desc = text::Lower(row.Text("desc"));
        if (IsBlank(name) && IsBlank(desc)) continue;
        if (!wanted.empty() && name.find(wanted) == std::string::npos && desc.find(wanted) == std::string::npos)
            continue;
        found.push_back(row.Index());
    }
    return found;
}

std::string Describe(const Row& row, std::string_view name) {
    const FieldValue value = row.Field(name);
    if (!value.found || value.size == 0) return {};
    if (value.size > 4 && TextShaped(value)) return TextOf(value);
    static constexpr std::string_view kRealFields[] = {"w_speed",       "n_resistances", "w_bonuses", "am_bonuses",
                                                       "ar_resitances", "rate",          "rndly"};
    std::string out;
    const auto join = [&](const char* piece) {
        if (!out.empty()) out += ' ';
        out += piece;
    };
    // Only the listed field names with a size that is a multiple of 8 are shown as doubles with
    // %g: a 16-byte "rate" holding 1.5 and 2 gives "1.5 2".
    if (value.size % 8 == 0) {
        for (std::string_view real : kRealFields) {
            if (real != name) continue;
            char piece[64];
            for (uint32_t at = 0; at < value.size; at += 8) {
                std::snprintf(piece, sizeof piece, "%g", RealAt(value.data + at));
                join(piece);
            }
            return out;
        }
    }
    int32_t single = 0;
    // Sizes 4, 2 and 1 show one number; an 8-byte field not in the list reaches the loop below and
    // shows as two signed integers.
    if (IntOf(value, single)) return std::to_string(single);
    if (value.size % 4 == 0 && value.size <= 256) {
        for (uint32_t at = 0; at < value.size; at += 4) join(std::to_string(I32At(value.data + at)).c_str());
        return out;
    }
    // Anything else, such as a 6-byte value that is not text-shaped, is shown as "(6 bytes)".
    out = "(";
    out += std::to_string(value.size);
    out += " bytes)";
    return out;
}

}  // namespace ashen::data
