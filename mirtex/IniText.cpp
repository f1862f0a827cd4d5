/*
 * Parses the whole text once in the constructor; the lookups afterwards only read the result.
 * Sections stay in file order in a vector, with a table from lower-case name to index beside it,
 * while the keys of a section are searched one after another. The calls that take a section name
 * go through Find and then the Section, so a missing section and a missing key both end in the
 * fallback.
 */
#include "mirtex/IniText.h"

#include "mirtex/Files.h"
#include "mirtex/Text.h"

namespace mirtex {

namespace {

std::string unquote(std::string_view value)
{
    // The size test keeps a lone quote from counting as both ends; quotes that differ, as in
    // "abc', stay in the value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

}  // namespace

IniText::IniText(std::string_view text)
{
    if (StartsWith(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // Lines of a repeated section are read and dropped: the first section of a name counts.
    Section dropped;
    // Stays null until the first header, so lines before it are ignored.
    Section* current = nullptr;
    for (const std::string& raw : SplitLines(text)) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // For "[Axis]" the bracket is at 5, so 4 characters are taken from position 1; without
            // a closing bracket the rest of the line is the name.
            const std::string name(Trim(line.substr(1, close == std::string_view::npos ? close : close - 1)));
            const auto [it, added] = byLowerName_.try_emplace(ToLowerAscii(name), sections_.size());
            if (added) {
                sections_.emplace_back();
                sections_.back().name_ = name;
                // Taken anew after each emplace_back, since a growing vector may move its
                // sections; the table holds indexes for the same reason.
                current = &sections_.back();
            } else {
                dropped.entries_.clear();
                current = &dropped;
            }
            continue;
        }
        if (!current)
            continue;
        const std::size_t eq = line.find('=');
        const std::string key(Trim(line.substr(0, eq)));
        if (key.empty() || current->find(key))
            continue;
        // Only the first "=" splits, so "a=b=c" gives key "a" with value "b=c".
        current->entries_.push_back({key, eq == std::string_view::npos ? std::string() : unquote(Trim(line.substr(eq + 1)))});
    }
}

IniText IniText::FromFile(const std::string& path)
{
    std::string text;
    if (!ReadTextFile(path, text))
        return IniText();
    return IniText(text);
}

const IniText::Section* IniText::Find(std::string_view section) const
{
    const auto it = byLowerName_.find(ToLowerAscii(section));
    return it == byLowerName_.end() ? nullptr : &sections_[it->second];
}

std::vector<std::string> IniText::Keys(std::string_view section) const
{
    const Section* s = Find(section);
    return s ? s->Keys() : std::vector<std::string>();
}

std::string IniText::Value(std::string_view section, std::string_view key, std::string_view fallback) const
{
    const Section* s = Find(section);
    return s ? s->Value(key, fallback) : std::string(fallback);
}

const IniText::Section::Entry* IniText::Section::find(std::string_view key) const
{
    for (const Entry& e : entries_)
        if (EqualsNoCase(e.key, key))
            return &e;
    return nullptr;
}

std::vector<std::string> IniText::Section::Keys() const
{
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const Entry& e : entries_)
        keys.push_back(e.key);
    return keys;
}

std::string IniText::Section::Value(std::string_view key, std::string_view fallback) const
{
    const Entry* e = find(key);
    return e ? e->value : std::string(fallback);
}

int32_t IniText::Section::Integer(std::string_view key, int32_t fallback) const
{
    // A missing key reads as empty text.
    return ParseIntDef(Value(key, {}), fallback);
}

bool IniText::Section::StrictInteger(std::string_view key, int32_t fallback, int32_t& value) const
{
    const Entry* e = find(key);
    if (!e) {
        value = fallback;
        return true;
    }
    return TryParseInt(e->value, value);
}

}  // namespace mirtex
