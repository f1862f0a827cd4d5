#pragma once

// Settings files in the old ini form, read only: [Section] headers and key=value lines; section
// and key names compare without regard to letter case, the first of duplicate sections or keys
// counts, values are trimmed and freed of one pair of enclosing quotes, lines starting with ";"
// are comments. A line of a section without "=" is a key with an empty value.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirtex {

class IniText {
public:
    class Section {
    public:
        const std::string& Name() const { return name_; }
        // Key names in file order, each once.
        std::vector<std::string> Keys() const;
        std::string Value(std::string_view key, std::string_view fallback) const;
        // The value read as an integer; fallback when missing or no number.
        int32_t Integer(std::string_view key, int32_t fallback) const;
        // The value read as an integer, fallback when the key is missing; false when the key is
        // there but holds no number, which a damaged file may not pass off as the fallback.
        bool StrictInteger(std::string_view key, int32_t fallback, int32_t& value) const;

    private:
        friend class IniText;
        struct Entry {
            std::string key;
            std::string value;
        };
        const Entry* find(std::string_view key) const;

        std::string name_;
        std::vector<Entry> entries_;
    };

    IniText() = default;
    explicit IniText(std::string_view text);
    // An empty IniText when the file cannot be read.
    static IniText FromFile(const std::string& path);

    // The sections in file order; of sections with the same name only the first is listed.
    const std::vector<Section>& Sections() const { return sections_; }
    const Section* Find(std::string_view section) const;

    std::vector<std::string> Keys(std::string_view section) const;
    std::string Value(std::string_view section, std::string_view key, std::string_view fallback) const;

private:
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> byLowerName_;
};

}  // namespace mirtex
