/*
 * Sets the image library up once per process. SetUp initialises Magick++, installs the compiled-in
 * policy text and lowers the resource limits, then reads both back and fails unless they took
 * effect. Initialize caches SetUp's answer, so the work and any failure message happen on the
 * first call only.
 */
#include "core/graphics/psd/magicklibrary.h"

#include "core/platform/log.h"

#include <Magick++.h>

#include <exception>
#include <memory>

namespace {

// The policy text is spliced in from an include file at build time, so no policy file on disk is
// read for it.
constexpr char kPolicy[] =
#include "magickpolicy.inc"
    ;

// Deleter for the unique_ptr in SetUp, so the exception info is destroyed on every path out,
// including the early return and a throw.
struct TExceptionInfoFree {
    void operator()(MagickCore::ExceptionInfo* info) const { MagickCore::DestroyExceptionInfo(info); }
};

bool Allows(MagickCore::PolicyDomain domain, MagickCore::PolicyRights rights, const char* pattern)
{
    return MagickCore::IsRightsAuthorized(domain, rights, pattern) != MagickCore::MagickFalse;
}

// The policy decides only when it was installed last and parsed whole, so
// its effect is checked, not assumed.
bool PolicyInForce()
{
    using MagickCore::CoderPolicyDomain;
    using MagickCore::PathPolicyDomain;
    // Two rights must be granted (reading PSD, writing RGBA) and four probes denied; any other
    // answer makes SetUp refuse the library.
    return Allows(CoderPolicyDomain, MagickCore::ReadPolicyRights, "PSD") &&
           Allows(CoderPolicyDomain, MagickCore::WritePolicyRights, "RGBA") &&
           !Allows(CoderPolicyDomain, MagickCore::ReadPolicyRights, "MSL") &&
           !Allows(CoderPolicyDomain, MagickCore::ReadPolicyRights, "EPHEMERAL") &&
           !Allows(PathPolicyDomain, MagickCore::ReadPolicyRights, "/x.psd") &&
           !Allows(MagickCore::DelegatePolicyDomain, MagickCore::ExecutePolicyRights, "ps:alpha");
}

// The policy's limits may be loosened by nothing but they may have been
// tightened by a system policy; the library keeps the smaller value.
void SetLimits()
{
    Magick::ResourceLimits::width(TMagickLibrary::kMaxSide);
    Magick::ResourceLimits::height(TMagickLibrary::kMaxSide);
    Magick::ResourceLimits::area(TMagickLibrary::kMaxArea);
    Magick::ResourceLimits::listLength(TMagickLibrary::kMaxImages);
    // A disk limit of 0 is required by LimitsInForce; the thread count is set here but not read
    // back there.
    Magick::ResourceLimits::disk(0);
    Magick::ResourceLimits::thread(1);
}

bool LimitsInForce()
{
    return Magick::ResourceLimits::width() <= TMagickLibrary::kMaxSide &&
           Magick::ResourceLimits::height() <= TMagickLibrary::kMaxSide &&
           Magick::ResourceLimits::area() <= TMagickLibrary::kMaxArea &&
           Magick::ResourceLimits::listLength() <= TMagickLibrary::kMaxImages &&
           Magick::ResourceLimits::disk() == 0;
}

bool SetUp()
{
    try {
        Magick::InitializeMagick(nullptr);
        std::unique_ptr<MagickCore::ExceptionInfo, TExceptionInfoFree> exception(
            MagickCore::AcquireExceptionInfo());
        if (MagickCore::SetMagickSecurityPolicy(kPolicy, exception.get()) == MagickCore::MagickFalse) {
            LogMessage("ERROR: TMagickLibrary::Initialize: the image library refused the program's policy");
            return false;
        }
        SetLimits();
        if (!PolicyInForce() || !LimitsInForce()) {
            LogMessage("ERROR: TMagickLibrary::Initialize: the image library's policy is not in force");
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        LogMessage("ERROR: TMagickLibrary::Initialize: %s", error.what());
    } catch (...) {
        LogMessage("ERROR: TMagickLibrary::Initialize: the image library failed");
    }
    return false;
}

} // namespace

bool TMagickLibrary::Initialize()
{
    // A function-local static is initialised once even with concurrent first callers, which is
    // what lets Initialize be called from any thread; a failed SetUp is never retried.
    static const bool ready = SetUp();
    return ready;
}
