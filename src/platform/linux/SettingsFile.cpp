#include "platform/linux/SettingsFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One line of the file as it was read: its text without the line end, and whether that
// line end was "\r\n".
struct Line {
    std::string text;
    bool carriageReturn;
};

struct Content {
    std::vector<Line> lines;
    bool endsWithLineEnd = true; // false when the last line has no line end
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& s)
{
    size_t begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

bool sameName(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The whole file, or nothing with the system's error number in `*error` (when given).
std::optional<std::string> readWhole(const fs::path& path, int* error = nullptr)
{
    FILE* f = std::fopen(path.string().c_str(), "rb");
    if (!f) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    std::string bytes;
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.append(block, n);
    const bool failed = std::ferror(f) != 0;
    if (failed && error)
        *error = errno;
    std::fclose(f);
    if (failed)
        return std::nullopt;
    return bytes;
}

Content split(const std::string& bytes)
{
    Content content;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const bool complete = end != std::string::npos;
        if (!complete)
            end = bytes.size();
        Line line{bytes.substr(start, end - start), false};
        if (complete && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.carriageReturn = true;
        }
        content.lines.push_back(line);
        content.endsWithLineEnd = complete;
        start = end + 1;
    }
    return content;
}

std::string join(const Content& content)
{
    std::string bytes;
    for (size_t i = 0; i < content.lines.size(); ++i) {
        bytes += content.lines[i].text;
        const bool last = i + 1 == content.lines.size();
        if (!last || content.endsWithLineEnd)
            bytes += content.lines[i].carriageReturn ? "\r\n" : "\n";
    }
    return bytes;
}

// A section header's name, or nothing when the line is not a header.
std::optional<std::string> sectionOf(const std::string& text)
{
    const std::string t = trimmed(text);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return std::nullopt;
    return trimmed(t.substr(1, t.size() - 2));
}

bool isComment(const std::string& text)
{
    const std::string t = trimmed(text);
    return !t.empty() && (t[0] == ';' || t[0] == '#');
}

// The lines [first, end) of the section's values; first is the line after its header.
struct Section {
    size_t first;
    size_t end;
};

std::optional<Section> findSection(const Content& content)
{
    for (size_t i = 0; i < content.lines.size(); ++i) {
        const auto name = sectionOf(content.lines[i].text);
        if (!name || !sameName(*name, SETTINGS_FILE_SECTION))
            continue;
        size_t end = i + 1;
        while (end < content.lines.size() && !sectionOf(content.lines[end].text))
            ++end;
        return Section{i + 1, end};
    }
    return std::nullopt;
}

// The index of the line holding value `name` within the section.
std::optional<size_t> findValue(const Content& content, Section section, const char* name)
{
    for (size_t i = section.first; i < section.end; ++i) {
        const std::string& text = content.lines[i].text;
        if (isComment(text))
            continue;
        const size_t equals = text.find('=');
        if (equals != std::string::npos && sameName(trimmed(text.substr(0, equals)), name))
            return i;
    }
    return std::nullopt;
}

bool storableValue(const char* value)
{
    const size_t length = std::strlen(value);
    if (std::strpbrk(value, "\r\n"))
        return false;
    return length == 0 || (!isBlank(value[0]) && !isBlank(value[length - 1]));
}

bool storableName(const char* name)
{
    const std::string text = name;
    return !text.empty() && trimmed(text) == text && !std::strpbrk(name, "=\r\n") && text[0] != '[' && text[0] != ';' &&
           text[0] != '#';
}

// The file a writer replaces: the target of a symbolic link, else the file itself.
std::optional<fs::path> replacedFile(const fs::path& file)
{
    std::error_code error;
    if (!fs::is_symlink(file, error))
        return file;
    fs::path target = fs::canonical(file, error);
    if (error)
        return std::nullopt;
    return target;
}

// Holds the lock file beside a settings file for one read-modify-write, so that two programs
// changing the settings at once do not each write back what they read and lose the other's
// change. The lock file stays: removing it could let two writers lock two different files.
class WriteLock {
public:
    explicit WriteLock(const fs::path& file)
    {
        fs::path lockPath = file;
        lockPath += ".lock";
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        int result;
        do
            result = ::flock(fd, LOCK_EX);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~WriteLock()
    {
        if (fd >= 0)
            ::close(fd); // lets go of the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool held() const { return fd >= 0; }

private:
    int fd = -1;
};

const char TEMPORARY_MARK[] = ".~";

// Removes temporary files that a writer killed before its rename left beside `file`: names
// of the form "<file>.~<digits>". Called with the write lock held, when no writer of ours is
// between creating such a file and renaming it.
void removeStaleTemporaries(const fs::path& file)
{
    const std::string prefix = file.filename().string() + TEMPORARY_MARK;
    std::error_code error;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

// A name for the temporary file that no other writer picks at the same moment.
fs::path temporaryNear(const fs::path& file)
{
    static std::atomic<unsigned> counter{0};
    unsigned salt = counter++;
    try {
        salt ^= std::random_device{}();
    } catch (...) {
    }
    fs::path temporary = file;
    temporary += TEMPORARY_MARK + std::to_string(salt);
    return temporary;
}

// Writes `bytes` as the whole of `file` by way of a temporary file renamed over it. The new
// file keeps the old one's permissions. When `file` is a symbolic link its target is
// replaced and the link stays.
bool writeWhole(const fs::path& file, const std::string& bytes)
{
    std::error_code error;
    const std::optional<fs::path> replaced = replacedFile(file);
    if (!replaced)
        return false;
    const fs::path& target = *replaced;
    const fs::path temporary = temporaryNear(target);
    FILE* f = std::fopen(temporary.string().c_str(), "wb");
    if (!f)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    written = std::fflush(f) == 0 && written;
    written = std::fclose(f) == 0 && written;
    if (written) {
        const fs::file_status old = fs::status(target, error);
        if (!error && fs::exists(old))
            fs::permissions(temporary, old.permissions(), error);
        fs::rename(temporary, target, error);
        written = !error;
    }
    if (!written)
        fs::remove(temporary, error);
    return written;
}

bool holdsSettings(const char* file, Content* content)
{
    if (!file || !*file)
        return false;
    const auto bytes = readWhole(file);
    if (!bytes)
        return false;
    *content = split(*bytes);
    return findSection(*content).has_value();
}

// Runs `change` holding the write lock of the file that `file` names, after removing the
// temporary files that killed writers left there. False, with nothing done, when the lock
// cannot be taken (the folder cannot be written, so neither could the file).
template <typename Change>
bool underWriteLock(const char* file, Change change)
{
    const std::optional<fs::path> replaced = replacedFile(file);
    if (!replaced)
        return false;
    const WriteLock lock(*replaced);
    if (!lock.held())
        return false;
    removeStaleTemporaries(*replaced);
    return change();
}

int writeValue(const char* file, const char* name, const char* value)
{
    Content content;
    if (!holdsSettings(file, &content))
        return 0;
    const Section section = *findSection(content);
    if (const auto line = findValue(content, section, name)) {
        std::string& text = content.lines[*line].text;
        text = trimmed(text.substr(0, text.find('='))) + "=" + value;
    } else {
        // After the section's last line that is not blank, so the blank line before the
        // next section stays where it is.
        size_t at = section.first;
        for (size_t i = section.first; i < section.end; ++i) {
            if (!trimmed(content.lines[i].text).empty())
                at = i + 1;
        }
        const bool carriageReturn = content.lines[section.first - 1].carriageReturn;
        if (at == content.lines.size() && !content.endsWithLineEnd) {
            // The old last line gets the line end it lacked; the new one ends the file as before.
            content.lines.back().carriageReturn = carriageReturn;
        }
        content.lines.insert(content.lines.begin() + static_cast<std::ptrdiff_t>(at),
                             Line{std::string(name) + "=" + value, carriageReturn});
    }
    return writeWhole(file, join(content)) ? 1 : 0;
}

} // namespace

std::string SettingsFile_userPath(const char* xdgConfigHome, const char* home)
{
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/korvanta/korvanta.ini";
    if (home && *home)
        return std::string(home) + "/.config/korvanta/korvanta.ini";
    return std::string();
}

int SettingsFile_holdsSettings(const char* file)
{
    Content content;
    return holdsSettings(file, &content) ? 1 : 0;
}

int SettingsFile_read(const char* file, const char* name, std::string* value)
{
    Content content;
    if (!holdsSettings(file, &content))
        return 0;
    const Section section = *findSection(content);
    const auto line = findValue(content, section, name);
    if (!line)
        return 0;
    const std::string& text = content.lines[*line].text;
    *value = trimmed(text.substr(text.find('=') + 1));
    return 1;
}

int SettingsFile_write(const char* file, const char* name, const char* value)
{
    // Checked before the lock too, so that no lock file appears beside a file that is not ours.
    if (!storableName(name) || !storableValue(value) || !SettingsFile_holdsSettings(file))
        return 0;
    return underWriteLock(file, [&] { return writeValue(file, name, value) == 1; }) ? 1 : 0;
}

int SettingsFile_writeInitial(const char* file, const SettingsValue* values, int count)
{
    std::error_code error;
    if (!file || !*file || fs::exists(fs::symlink_status(file, error)))
        return 0;
    std::string bytes = std::string("[") + SETTINGS_FILE_SECTION + "]\n";
    for (int i = 0; i < count; ++i) {
        if (!storableName(values[i].name) || !storableValue(values[i].value))
            return 0;
        bytes += std::string(values[i].name) + "=" + values[i].value + "\n";
    }
    const fs::path folder = fs::path(file).parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, error);
        if (error)
            return 0;
    }
    // Another program may have made the file meanwhile: it is never overwritten.
    return underWriteLock(file, [&] { return !fs::exists(fs::symlink_status(file, error)) && writeWhole(file, bytes); })
               ? 1
               : 0;
}

const char* SettingsFile_choose(const char* userFile, const char* systemFile)
{
    if (SettingsFile_holdsSettings(userFile))
        return userFile;
    if (SettingsFile_holdsSettings(systemFile))
        return systemFile;
    return nullptr;
}

int SettingsFile_writeLayered(const char* userFile, const char* systemFile, const char* name, const char* value)
{
    if (!userFile || !*userFile || !storableName(name) || !storableValue(value))
        return 0;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(userFile, error))) {
        if (!SettingsFile_holdsSettings(systemFile))
            return 0;
        const fs::path folder = fs::path(userFile).parent_path();
        if (!folder.empty()) {
            fs::create_directories(folder, error);
            if (error)
                return 0;
        }
    }
    // Whether the user's file is still to be made is decided again under the lock: another
    // program may have made it meanwhile, with a change of its own.
    return underWriteLock(userFile,
                          [&] {
                              if (!fs::exists(fs::symlink_status(userFile, error))) {
                                  const auto bytes = readWhole(systemFile);
                                  if (!bytes || !writeWhole(userFile, *bytes))
                                      return false;
                              }
                              return writeValue(userFile, name, value) == 1;
                          })
               ? 1
               : 0;
}

std::string SettingsFile_problem(const char* file)
{
    std::error_code error;
    if (!file || !*file || !fs::exists(fs::symlink_status(file, error)))
        return std::string();
    int readError = 0;
    const auto bytes = readWhole(file, &readError);
    if (!bytes)
        return std::string("cannot be read: ") + std::strerror(readError);
    if (!findSection(split(*bytes)))
        return std::string("has no [") + SETTINGS_FILE_SECTION + "] section";
    return std::string();
}
