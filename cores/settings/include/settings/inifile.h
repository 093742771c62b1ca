// An INI file that keeps everything it does not change: comments, unknown
// keys and sections, and the order of lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace lexor::settings {

// A settings file is a few hundred bytes; anything near this is no settings
// file, and reading it at every start and exit would only cost time.
inline constexpr std::size_t kSettingsLimit = std::size_t(1) << 20;

class IniFile {
public:
    IniFile() = default;
    // Parses text (UTF-8; CRLF, LF or CR line ends). A text that is no valid
    // UTF-8 is a file of an older version, in cp1251: values read as UTF-8,
    // and the file stays in cp1251, its other bytes as they were, while what
    // is written has a byte there; otherwise the whole file becomes UTF-8.
    explicit IniFile(std::string_view text);

    // Loads `path`. A missing file reads as empty and returns true; a file that
    // exists but cannot be read, is no regular file or is larger than
    // kSettingsLimit returns false with `error` set (and reads as empty).
    // `missing` tells whether there was no such file.
    bool load(const QString& path, std::string* error = nullptr, bool* missing = nullptr);

    // Reading: lines trimmed of bytes <= 32 at both ends, empty lines skipped,
    // ';' starts a comment, names match without regard to ASCII letter case,
    // a value quoted with the same mark ('"' or '\'') at both ends loses them.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal with optional sign, or "$" hexadecimal; anything else (or a value
    // outside 32 bits) gives `def`.
    int readInteger(std::string_view section, std::string_view key, int def) const;

    // Writing: an existing key is replaced where it stands, a new key goes to
    // the end of its section, a new section to the end of the file.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);

    // The file is read and written in cp1251.
    bool isCp1251() const { return cp1251_; }

    // The file's text: CRLF line ends, one empty line between sections.
    std::string text() const;
    // Writes text() atomically (temporary file beside it, then rename); in a
    // folder that refuses the temporary file a writable file is written in
    // place. A target that is no regular file is refused, and so is a text
    // larger than kSettingsLimit (load() would refuse it): the file stays.
    bool save(const QString& path, std::string* error = nullptr) const;

private:
    void parse(std::string_view text);
    // Turns a line to write and its section's header (UTF-8) into the
    // file's encoding; when cp1251 cannot hold them, the whole file
    // becomes UTF-8 instead.
    void encode(std::string& line, std::string& header);

    std::vector<std::string> lines_;  // as read, without line ends
    bool bom_ = false;                // a UTF-8 byte order mark began the file; kept on writing
    bool cp1251_ = false;             // lines_ hold cp1251 bytes
};

// Decimal (optional '-' or '+') or '$' hexadecimal (up to 8 digits, taken as
// the 32-bit pattern); nullopt for anything else.
std::optional<int> parseInteger(std::string_view text);

}  // namespace lexor::settings
