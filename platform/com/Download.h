// Downloading a URL into the download cache, as the browser's URL download does for a
// control: the file keeps the name and extension of the URL (or of the server's attachment
// name), so a ".qez" arrives as a ".qez".
//
// Only http, https and file URLs are fetched (redirects only to http and https, at most
// MaxRedirects of them); a download that takes longer than TimeoutSeconds, passes MaxBytes or
// answers an HTTP error fails. A file URL names a local regular file (a pipe, a device or a
// folder fails at once), read under the same bounds; a caller that must not read local files
// turns them off. The name is cleaned of any folder parts, and each download gets a fresh
// folder of its own ("dl" and six characters) inside the cache folder, so no download
// overwrites another and no name can point outside the cache. A failed download leaves no file
// behind; the caller removes a download's folder when it is done with the file
// (RemoveDownload), and PruneDownloadCache removes folders left by earlier runs.
//
// The cache folder is QEL_CACHE_DIR, else $XDG_CACHE_HOME/qel, else ~/.cache/qel.
#pragma once

#include "platform/com/ComBase.h"
#include "platform/rtl/AnsiString.h"

namespace qel
{

struct TDownloadOptions {
    AnsiString CacheFolder; // empty: DownloadCacheFolder()
    long TimeoutSeconds = 60;
    int64_t MaxBytes = int64_t(256) << 20;
    long MaxRedirects = 5;
    bool AllowFileUrls = true; // false: a file URL fails with E_ACCESSDENIED
};

struct TDownloadResult {
    HRESULT Result = E_FAIL;
    AnsiString FileName; // the cache file, when Result succeeded
    AnsiString Error;    // why it failed
};

AnsiString DownloadCacheFolder();

// Blocks until the download ends.
TDownloadResult DownloadToCacheFile(const AnsiString &url, const TDownloadOptions &options = {});

// The cache file name for a URL and the server's Content-Disposition header (may be empty):
// the attachment's file name when it gives one, else the last segment of the URL's path
// (query and fragment dropped, percent escapes decoded), cleaned of folder parts and control
// characters; "download" when nothing usable is left.
AnsiString CacheFileNameFor(const AnsiString &url, const AnsiString &contentDisposition);

// The content type a server gives for an http or https URL (a HEAD request; redirects
// followed), without parameters; empty when it gives none or cannot be reached.
AnsiString UrlContentType(const AnsiString &url, long timeoutSeconds = 30);

// Removes the folder of a download (the file and its folder) when cacheFile lies in one of the
// cache folder's download folders; false otherwise or when it could not be removed.
bool RemoveDownload(const AnsiString &cacheFile, const AnsiString &cacheFolder = DownloadCacheFolder());
// Removes the download folders last changed more than maxAgeSeconds ago; answers how many.
int PruneDownloadCache(long maxAgeSeconds, const AnsiString &cacheFolder = DownloadCacheFolder());

// True when the path names a file inside the cache folder (after resolving links).
bool IsInDownloadCache(const AnsiString &path, const AnsiString &cacheFolder = DownloadCacheFolder());

} // namespace qel
