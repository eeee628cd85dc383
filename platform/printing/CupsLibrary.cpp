// The CUPS client library, loaded when a program first calls it.
//
// Linking libcups would load it, and the dozens of libraries it needs (GnuTLS, Kerberos, Avahi,
// D-Bus), into every program that links the printer object, whether it prints or not. Instead
// the CUPS functions the backend calls are defined here: the first call of any of them opens
// libcups.so.2, and each forwards to the library's own function. When the library cannot be
// opened every function answers as a print system without printers would (no destinations, no
// attributes, a failed job), and cupsLastErrorString says why.
//
// A CUPS function the backend starts to call must be added below, or programs do not link.
#include <cups/cups.h>

#include <dlfcn.h>

namespace
{

void *Library()
{
    static void *handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

void *Symbol(const char *name)
{
    void *library = Library();
    return library ? ::dlsym(library, name) : nullptr;
}

} // namespace

// Defines Name with the parameters Params, forwarding the arguments Args to the library's
// function, or answering Failed without the library.
#define QEL_CUPS_FORWARD(Result, Name, Params, Args, Failed)                                    \
    Result Name Params                                                                         \
    {                                                                                          \
        using TFunction = Result(*) Params;                                                    \
        static const TFunction function = reinterpret_cast<TFunction>(Symbol(#Name));          \
        return function ? function Args : Failed;                                              \
    }

QEL_CUPS_FORWARD(int, cupsAddOption,
                 (const char *name, const char *value, int num_options, cups_option_t **options),
                 (name, value, num_options, options), num_options)
QEL_CUPS_FORWARD(ipp_status_t, cupsCancelDestJob, (http_t * http, cups_dest_t *dest, int job_id),
                 (http, dest, job_id), IPP_STATUS_ERROR_INTERNAL)
QEL_CUPS_FORWARD(cups_dinfo_t *, cupsCopyDestInfo, (http_t * http, cups_dest_t *dest),
                 (http, dest), nullptr)
QEL_CUPS_FORWARD(ipp_status_t, cupsCreateDestJob,
                 (http_t * http, cups_dest_t *dest, cups_dinfo_t *info, int *job_id,
                  const char *title, int num_options, cups_option_t *options),
                 (http, dest, info, job_id, title, num_options, options),
                 IPP_STATUS_ERROR_INTERNAL)
QEL_CUPS_FORWARD(ipp_attribute_t *, cupsFindDestDefault,
                 (http_t * http, cups_dest_t *dest, cups_dinfo_t *dinfo, const char *option),
                 (http, dest, dinfo, option), nullptr)
QEL_CUPS_FORWARD(ipp_attribute_t *, cupsFindDestSupported,
                 (http_t * http, cups_dest_t *dest, cups_dinfo_t *dinfo, const char *option),
                 (http, dest, dinfo, option), nullptr)
QEL_CUPS_FORWARD(ipp_status_t, cupsFinishDestDocument,
                 (http_t * http, cups_dest_t *dest, cups_dinfo_t *info), (http, dest, info),
                 IPP_STATUS_ERROR_INTERNAL)
QEL_CUPS_FORWARD(void, cupsFreeDestInfo, (cups_dinfo_t * dinfo), (dinfo), void())
QEL_CUPS_FORWARD(void, cupsFreeDests, (int num_dests, cups_dest_t *dests), (num_dests, dests),
                 void())
QEL_CUPS_FORWARD(void, cupsFreeOptions, (int num_options, cups_option_t *options),
                 (num_options, options), void())
QEL_CUPS_FORWARD(int, cupsGetDestMediaByIndex,
                 (http_t * http, cups_dest_t *dest, cups_dinfo_t *dinfo, int n, unsigned flags,
                  cups_size_t *size),
                 (http, dest, dinfo, n, flags, size), 0)
QEL_CUPS_FORWARD(int, cupsGetDestMediaCount,
                 (http_t * http, cups_dest_t *dest, cups_dinfo_t *dinfo, unsigned flags),
                 (http, dest, dinfo, flags), 0)
QEL_CUPS_FORWARD(int, cupsGetDests2, (http_t * http, cups_dest_t **dests), (http, dests),
                 (dests ? *dests = nullptr : nullptr, 0))
QEL_CUPS_FORWARD(cups_dest_t *, cupsGetNamedDest,
                 (http_t * http, const char *name, const char *instance), (http, name, instance),
                 nullptr)
QEL_CUPS_FORWARD(const char *, cupsGetOption,
                 (const char *name, int num_options, cups_option_t *options),
                 (name, num_options, options), nullptr)
QEL_CUPS_FORWARD(const char *, cupsLastErrorString, (void), (),
                 "The print system's library libcups.so.2 cannot be loaded.")
QEL_CUPS_FORWARD(http_status_t, cupsStartDestDocument,
                 (http_t * http, cups_dest_t *dest, cups_dinfo_t *info, int job_id,
                  const char *docname, const char *format, int num_options,
                  cups_option_t *options, int last_document),
                 (http, dest, info, job_id, docname, format, num_options, options, last_document),
                 HTTP_STATUS_ERROR)
QEL_CUPS_FORWARD(http_status_t, cupsWriteRequestData,
                 (http_t * http, const char *buffer, size_t length), (http, buffer, length),
                 HTTP_STATUS_ERROR)
QEL_CUPS_FORWARD(size_t, ippAttributeString,
                 (ipp_attribute_t * attr, char *buffer, size_t bufsize), (attr, buffer, bufsize),
                 (buffer && bufsize ? *buffer = 0 : 0, size_t(0)))
QEL_CUPS_FORWARD(int, ippContainsString, (ipp_attribute_t * attr, const char *value),
                 (attr, value), 0)
QEL_CUPS_FORWARD(int, ippGetCount, (ipp_attribute_t * attr), (attr), 0)
QEL_CUPS_FORWARD(int, ippGetInteger, (ipp_attribute_t * attr, int element), (attr, element), 0)
QEL_CUPS_FORWARD(int, ippGetRange, (ipp_attribute_t * attr, int element, int *upper),
                 (attr, element, upper), 0)
QEL_CUPS_FORWARD(int, ippGetResolution,
                 (ipp_attribute_t * attr, int element, int *yres, ipp_res_t *units),
                 (attr, element, yres, units), 0)
QEL_CUPS_FORWARD(const char *, ippGetString,
                 (ipp_attribute_t * attr, int element, const char **language),
                 (attr, element, language), nullptr)
