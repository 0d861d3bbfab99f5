#pragma once

// A folder of its own for one test, removed with everything in it when the test ends.

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace zort::test {

class TempFolder
{
public:
    TempFolder()
    {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error)
            return;
        // A name no other test or process has taken: create_directory tells, atomically.
        static std::atomic<unsigned> made {0};
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                    base / ("zort-test-" + std::to_string(random()) + "-" + std::to_string(made++));
            if (std::filesystem::create_directory(candidate, error)) {
                m_path = candidate;
                return;
            }
        }
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    ~TempFolder()
    {
        if (m_path.empty())
            return;
        // Give back what a test took away (a read-only folder) so that everything goes.
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(
                     m_path, std::filesystem::directory_options::skip_permission_denied, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->is_directory(error) && !it->is_symlink(error))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(m_path, error);
    }

    bool isValid() const { return !m_path.empty(); }
    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path filePath(const std::string &name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace zort::test
