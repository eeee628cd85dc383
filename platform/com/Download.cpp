/*
 * Downloads a URL into a private folder of a local cache and later removes or prunes such folders.
 * DownloadToCacheFile makes a fresh dlXXXXXX folder and streams the body into a .part file. For
 * http and https it uses FetchUrl (libcurl); for local file URLs it uses FetchFile. Both feed
 * WriteBody with its size cap. The part is then renamed to a name taken from Content-Disposition
 * or the URL. RemoveDownload and PruneDownloadCache recognise the same eight-character dl folder
 * names.
 */
#include "platform/com/Download.h"

#include "platform/rtl/Files.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>
#include <unistd.h>

namespace qel
{

AnsiString DownloadCacheFolder()
{
    // Order of choice: QEL_CACHE_DIR as given, else XDG_CACHE_HOME plus qel, else HOME plus
    // .cache/qel, with /tmp standing in for an unset or empty HOME; each result ends with a
    // delimiter.
    if (const char *env = std::getenv("QEL_CACHE_DIR"); env && *env)
        return IncludeTrailingPathDelimiter(env);
    if (const char *xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return IncludeTrailingPathDelimiter(AnsiString(xdg) + "/qel");
    const char *home = std::getenv("HOME");
    return IncludeTrailingPathDelimiter(AnsiString(home && *home ? home : "/tmp") + "/.cache/qel");
}

namespace
{

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

AnsiString PercentDecode(const AnsiString &s)
{
    AnsiString r;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a percent sign followed by two hex digits is decoded, so "a%20b" gives "a b" while
        // "%zz" or a trailing "%4" stays as written.
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            r += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}

// The last path part, without control characters; "", "." and ".." give nothing.
AnsiString CleanName(const AnsiString &name)
{
    AnsiString s = name;
    size_t cut = s.find_last_of("/\\");
    if (cut != AnsiString::npos)
        s = s.substr(cut + 1);
    AnsiString r;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && c != ':')
            r += c;
    // Trailing dots and spaces are trimmed before leading spaces, so " report.pdf. " becomes
    // "report.pdf".
    while (!r.empty() && (r.back() == ' ' || r.back() == '.'))
        r.pop_back();
    while (!r.empty() && r.front() == ' ')
        r.erase(0, 1);
    // Long names keep their last 200 bytes, which holds the extension.
    if (r.size() > 200)
        r = r.substr(r.size() - 200);
    if (r.empty() || r == "." || r == ".." || r.find_first_not_of('.') == AnsiString::npos)
        return AnsiString();
    return r;
}

AnsiString DispositionName(const AnsiString &header)
{
    // filename="x" or filename=x; the extended filename* form is not needed here.
    AnsiString lower = header;
    // The lowercased copy keeps every byte at its position, so offsets found in it index the
    // original header, whose case the name keeps.
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t p = lower.find("filename=");
    if (p == AnsiString::npos)
        return AnsiString();
    p += 9;
    // Quoted names run to the next quote, or to the end without one, so attachment; filename="a
    // b.txt" gives a b.txt; unquoted names stop at a semicolon, space or line end.
    if (p < header.size() && header[p] == '"') {
        size_t e = header.find('"', p + 1);
        return header.substr(p + 1, e == AnsiString::npos ? AnsiString::npos : e - p - 1);
    }
    size_t e = header.find_first_of("; \r\n", p);
    return header.substr(p, e == AnsiString::npos ? AnsiString::npos : e - p);
}

void GlobalInit()
{
    static std::once_flag once;
    // Global libcurl setup must run once before any handle is made; call_once also covers
    // concurrent first callers.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State that one transfer shares with the body and header callbacks: the open part file, the bytes
// accepted so far, the cap, whether the cap stopped the transfer, and the last Content-Disposition
// value.
struct TFetch {
    FILE *File = nullptr;
    int64_t Written = 0;
    int64_t Max = 0;
    bool TooBig = false;
    AnsiString Disposition;
};

size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *f = static_cast<TFetch *>(user);
    size_t n = size * count;
    // The cap is checked before writing, so a chunk that would pass it is not written at all.
    // Returning a short count makes libcurl stop with a write error, and TooBig tells that apart
    // from a disk failure.
    if (f->Written + static_cast<int64_t>(n) > f->Max) {
        f->TooBig = true;
        return 0;
    }
    f->Written += static_cast<int64_t>(n);
    return std::fwrite(data, 1, n, f->File);
}

size_t ReadHeader(char *data, size_t size, size_t count, void *user)
{
    auto *f = static_cast<TFetch *>(user);
    size_t n = size * count;
    // libcurl hands over one header line per call, including its line end.
    AnsiString line(data, n);
    if (line.size() > 20 && strncasecmp(line.c_str(), "Content-Disposition:", 20) == 0)
        f->Disposition = line.substr(20);
    else if (line.rfind("HTTP/", 0) == 0)
        f->Disposition.clear(); // a new answer after a redirect
    // Any other count would make libcurl abort the transfer.
    return n;
}

} // namespace

AnsiString CacheFileNameFor(const AnsiString &url, const AnsiString &contentDisposition)
{
    AnsiString name = CleanName(DispositionName(contentDisposition));
    if (!name.empty())
        return name;
    AnsiString path = url;
    size_t q = path.find_first_of("?#");
    if (q != AnsiString::npos)
        path = path.substr(0, q);
    // Dropping the scheme and host keeps the host name from becoming the file name when the URL
    // has no path.
    size_t scheme = path.find("://");
    if (scheme != AnsiString::npos) {
        size_t slash = path.find('/', scheme + 3);
        path = slash == AnsiString::npos ? AnsiString() : path.substr(slash);
    }
    name = CleanName(PercentDecode(path));
    return name.empty() ? AnsiString("download") : name;
}

bool IsInDownloadCache(const AnsiString &path, const AnsiString &cacheFolder)
{
    char real[PATH_MAX], realDir[PATH_MAX];
    // realpath resolves links and dot parts of both paths, so a path is judged by where it truly
    // lies; a missing file gives false.
    if (!::realpath(path.c_str(), real) || !::realpath(cacheFolder.c_str(), realDir))
        return false;
    AnsiString dir = IncludeTrailingPathDelimiter(realDir);
    // The path must be longer than the folder itself, so the cache folder does not count as lying
    // in it.
    return AnsiString(real).rfind(dir, 0) == 0 && AnsiString(real).size() > dir.size();
}

AnsiString UrlContentType(const AnsiString &url, long timeoutSeconds)
{
    GlobalInit();
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // Headers only, no body.
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    // With FAILONERROR an error status fails the request, so no type is returned.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for its timeouts, which matters outside the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds);
    if (curl_easy_perform(c) != CURLE_OK)
        return AnsiString();
    char *type = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK || !type)
        return AnsiString();
    AnsiString t = type;
    // Parameters are cut, so "text/html; charset=utf-8" gives "text/html".
    t = t.substr(0, t.find(';'));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.pop_back();
    return t;
}

namespace
{

bool IsFileUrl(const AnsiString &url)
{
    return url.size() >= 5 && strncasecmp(url.c_str(), "file:", 5) == 0;
}

// The local path of a file URL ("file:///p", "file://localhost/p"); empty for another host.
AnsiString FileUrlPath(const AnsiString &url)
{
    AnsiString rest = url.substr(5);
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.rfind("//", 0) == 0) {
        const size_t slash = rest.find('/', 2);
        const AnsiString host = rest.substr(2, slash == AnsiString::npos ? AnsiString::npos : slash - 2);
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0)
            return AnsiString();
        rest = slash == AnsiString::npos ? AnsiString() : rest.substr(slash);
    }
    return rest.empty() || rest[0] != '/' ? AnsiString() : PercentDecode(rest);
}

// Copies a local file into the fetch: a regular file only (a pipe, a device or a folder could
// block or never end), within the size cap and the time bound of a download.
HRESULT FetchFile(const AnsiString &url, TFetch &fetch, long timeoutSeconds, AnsiString &error)
{
    const AnsiString path = FileUrlPath(url);
    if (path.empty()) {
        error = "Only local files can be read from a file URL";
        return INET_E_DOWNLOAD_FAILURE;
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer before the regular-file check
    // can refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open " + path + ": " + std::strerror(errno);
        // A missing file or path part counts as not found, and anything else as a failed download.
        return errno == ENOENT || errno == ENOTDIR ? INET_E_RESOURCE_NOT_FOUND : INET_E_DOWNLOAD_FAILURE;
    }
    // Closes the descriptor on every return below.
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
        return INET_E_DOWNLOAD_FAILURE;
    }
    // A file already over the cap is refused before reading; WriteBody still caps each chunk in
    // case the file grows meanwhile.
    if (st.st_size > fetch.Max) {
        error = "the download passes its size limit";
        return INET_E_DOWNLOAD_FAILURE;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[65536];
    for (;;) {
        // The deadline is checked only between reads; a single read is not interrupted.
        if (std::chrono::steady_clock::now() > deadline) {
            error = "Reading " + path + " took too long";
            return INET_E_DOWNLOAD_FAILURE;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return S_OK;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = "Cannot read " + path + ": " + std::strerror(errno);
            return INET_E_DOWNLOAD_FAILURE;
        }
        // WriteBody returns less than n both when the cap is hit and when fwrite falls short.
        if (WriteBody(buffer, 1, static_cast<size_t>(n), &fetch) != static_cast<size_t>(n)) {
            error = fetch.TooBig ? AnsiString("the download passes its size limit")
                                 : AnsiString("Cannot write into the download cache");
            return INET_E_DOWNLOAD_FAILURE;
        }
    }
}

HRESULT FetchUrl(const AnsiString &url, TFetch &fetch, const TDownloadOptions &options,
                 AnsiString &error)
{
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    // libcurl writes its detailed message here; the buffer starts zero-filled so that an absent
    // message can be detected.
    char errorText[CURL_ERROR_SIZE] = {};
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, options.MaxRedirects);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, options.TimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.TimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Lets libcurl refuse a body whose announced size is over the cap; WriteBody enforces the cap
    // when no size is announced.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.MaxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &fetch);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &fetch);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK)
        return S_OK;
    // Message precedence: the cap first, then libcurl's detailed text, then the generic text of
    // the code.
    error = fetch.TooBig ? AnsiString("the download passes its size limit")
            : *errorText ? AnsiString(errorText)
                         : AnsiString(curl_easy_strerror(rc));
    return rc == CURLE_REMOTE_FILE_NOT_FOUND ? INET_E_RESOURCE_NOT_FOUND : INET_E_DOWNLOAD_FAILURE;
}

} // namespace

TDownloadResult DownloadToCacheFile(const AnsiString &url, const TDownloadOptions &options)
{
    TDownloadResult result;
    // Checked before anything is made on disk.
    if (IsFileUrl(url) && !options.AllowFileUrls) {
        result.Result = E_ACCESSDENIED;
        result.Error = "Local files are not read for this page";
        return result;
    }
    GlobalInit();
    AnsiString cache = options.CacheFolder.empty() ? DownloadCacheFolder()
                                                   : IncludeTrailingPathDelimiter(options.CacheFolder);
    if (!ForceDirectories(cache)) {
        result.Error = "Cannot create the download cache " + cache;
        return result;
    }
    // Each download gets its own folder, so equal names from different URLs never collide. mkdtemp
    // fills in the X's in the string itself. This gives the eight-character dl name the removal
    // code looks for.
    AnsiString folder = cache + "dlXXXXXX";
    if (!::mkdtemp(folder.data())) {
        result.Error = "Cannot create a folder in the download cache " + cache;
        return result;
    }
    folder = IncludeTrailingPathDelimiter(folder);
    // The body goes to a hidden .part file and is renamed only once complete, so the final name
    // never shows a cut-short file.
    AnsiString part = folder + ".part";
    TFetch fetch;
    fetch.Max = options.MaxBytes;
    fetch.File = std::fopen(part.c_str(), "wb");
    // Undoes everything the download made: closes and deletes the part file, then removes the
    // folder, which is then empty.
    auto cleanup = [&] {
        if (fetch.File)
            std::fclose(fetch.File);
        fetch.File = nullptr;
        ::unlink(part.c_str());
        ::rmdir(folder.c_str());
    };
    if (!fetch.File) {
        cleanup();
        result.Error = "Cannot write into the download cache " + cache;
        return result;
    }
    HRESULT hr = IsFileUrl(url) ? FetchFile(url, fetch, options.TimeoutSeconds, result.Error)
                                : FetchUrl(url, fetch, options, result.Error);
    // Buffered data reaches the file only here, so a full disk can first show up at this flush
    // even when the fetch itself succeeded.
    const bool flushed = std::fflush(fetch.File) == 0 && std::ferror(fetch.File) == 0;
    if (Succeeded(hr) && !flushed) {
        hr = INET_E_DOWNLOAD_FAILURE;
        result.Error = "Cannot write into the download cache " + cache;
    }
    if (Failed(hr)) {
        result.Result = hr;
        cleanup();
        return result;
    }
    std::fclose(fetch.File);
    fetch.File = nullptr;
    // The name is chosen only now, after the headers have been read.
    AnsiString target = folder + CacheFileNameFor(url, fetch.Disposition);
    if (::rename(part.c_str(), target.c_str()) != 0) {
        cleanup();
        result.Error = "Cannot write into the download cache " + cache;
        return result;
    }
    result.Result = S_OK;
    result.FileName = target;
    return result;
}

namespace
{

// The per-download folder (with a trailing '/') a cache file lies in, or empty when it lies
// elsewhere.
AnsiString DownloadFolderOf(const AnsiString &cacheFile, const AnsiString &cacheFolder)
{
    char real[PATH_MAX], realCache[PATH_MAX];
    const AnsiString folder = ExtractFilePath(cacheFile);
    if (folder.empty() || !::realpath(folder.c_str(), real) || !::realpath(cacheFolder.c_str(), realCache))
        return AnsiString();
    // Example: cache /c and file /c/dlAb12Cd/x.zip give /c/dlAb12Cd/. A file lying directly in /c
    // fails the prefix test, because realpath leaves no trailing slash.
    const AnsiString dir = real, cache = IncludeTrailingPathDelimiter(realCache);
    if (dir.rfind(cache, 0) != 0)
        return AnsiString();
    const AnsiString name = dir.substr(cache.size());
    // Only a direct child named like the dlXXXXXX folders that mkdtemp makes qualifies.
    if (name.size() != 8 || name.rfind("dl", 0) != 0 || name.find('/') != AnsiString::npos)
        return AnsiString();
    return IncludeTrailingPathDelimiter(dir);
}

// Removes a per-download folder and what it holds (files only; a download makes nothing else).
bool RemoveFolder(const AnsiString &folder)
{
    if (DIR *d = ::opendir(folder.c_str())) {
        while (dirent *e = ::readdir(d)) {
            const AnsiString name = e->d_name;
            // Entries are unlinked without checking; rmdir then fails if anything stayed, such as
            // a subfolder, and that decides the result.
            if (name != "." && name != "..")
                ::unlink((folder + name).c_str());
        }
        ::closedir(d);
    }
    return ::rmdir(folder.c_str()) == 0;
}

} // namespace

bool RemoveDownload(const AnsiString &cacheFile, const AnsiString &cacheFolder)
{
    const AnsiString folder = DownloadFolderOf(cacheFile, cacheFolder);
    return !folder.empty() && RemoveFolder(folder);
}

int PruneDownloadCache(long maxAgeSeconds, const AnsiString &cacheFolder)
{
    const AnsiString cache = IncludeTrailingPathDelimiter(cacheFolder);
    DIR *d = ::opendir(cache.c_str());
    if (!d)
        return 0;
    std::vector<AnsiString> old;
    const time_t now = ::time(nullptr);
    while (dirent *e = ::readdir(d)) {
        const AnsiString name = e->d_name;
        struct stat st;
        // lstat is used, so a link named like a download folder is not followed and is skipped.
        if (name.size() != 8 || name.rfind("dl", 0) != 0 || ::lstat((cache + name).c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode))
            continue;
        // Age is measured from the folder's modification time, which a rename or removal inside it
        // also updates.
        if (now - st.st_mtime > maxAgeSeconds)
            old.push_back(cache + name + "/");
    }
    ::closedir(d);
    int removed = 0;
    // Removal waits until the listing is closed, so the folder is not changed while readdir walks
    // it.
    for (const AnsiString &folder : old)
        removed += RemoveFolder(folder) ? 1 : 0;
    return removed;
}

} // namespace qel
