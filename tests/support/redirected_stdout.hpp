#ifndef REDIRECTED_STDOUT_HPP
#define REDIRECTED_STDOUT_HPP

#include <cstdio>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// While one of these lives, standard output goes to the file named, which is
// emptied first. Both the C stream and std::cout land there, in order: they
// share the file descriptor underneath.
class RedirectedStdout {
public:
    explicit RedirectedStdout(const std::string& path) : saved(dup_stdout())
    {
        static_cast<void>(std::fflush(stdout));
        const int file = open_for_writing(path);
        if (file < 0) {
            restore();
            throw std::runtime_error("cannot write " + path);
        }
        static_cast<void>(move_onto_stdout(file));
    }

    RedirectedStdout(const RedirectedStdout&) = delete;
    RedirectedStdout& operator=(const RedirectedStdout&) = delete;

    ~RedirectedStdout() { restore(); }

    // Standard output goes back where it went before; later calls do nothing.
    void restore() noexcept
    {
        if (saved < 0) {
            return;
        }
        static_cast<void>(std::fflush(stdout));
        static_cast<void>(move_onto_stdout(saved));
        saved = -1;
    }

private:
#if defined(_WIN32)
    static int dup_stdout()
    {
        return _dup(_fileno(stdout));
    }
    static int open_for_writing(const std::string& path)
    {
        return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    }
    static int move_onto_stdout(int fd)
    {
        const int status = _dup2(fd, _fileno(stdout));
        _close(fd);
        return status;
    }
#else
    static int dup_stdout()
    {
        return dup(fileno(stdout));
    }
    static int open_for_writing(const std::string& path)
    {
        constexpr mode_t owner_only = 0600;
        return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, owner_only); // NOLINT(*-vararg)
    }
    static int move_onto_stdout(int fd)
    {
        const int status = dup2(fd, fileno(stdout));
        close(fd);
        return status;
    }
#endif

    int saved;
};

#endif
