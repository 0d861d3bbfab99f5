/*
 * Gives each test a fresh folder under the system temp directory and removes it with all its
 * contents when the object goes. The folder name joins a steady-clock stamp with a process-wide
 * counter, and up to 100 names are tried. The helpers below write and read whole files as raw
 * bytes. A write failure throws, while a read failure quietly gives empty bytes.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zort::test {

// A folder of its own for one test, removed with everything in it at the end.
class TempFolder
{
public:
    TempFolder()
    {
        // The counter is shared by every instance, so two folders made in the same clock tick
        // still get different names.
        static std::atomic<unsigned> made {0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                    base / ("zort-window-" + std::to_string(stamp) + "-" + std::to_string(made++));
            // create_directory returns false when the name already exists, so a folder left by
            // another run is never taken over.
            if (std::filesystem::create_directory(candidate)) {
                m_path = candidate;
                return;
            }
        }
        throw std::runtime_error("no temporary folder");
    }
    ~TempFolder()
    {
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // Copying is deleted so that only one object ever removes the folder.
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::string &name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline void writeBytes(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    // The check covers both a failed open and a failed write, since either leaves the stream
    // failed.
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

// The file's bytes; empty when it cannot be read.
inline std::string readBytes(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    // A stream that failed to open yields no characters, so the result is empty rather than an
    // exception.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace zort::test
