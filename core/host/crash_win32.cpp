// The crash handling's Windows side: the unhandled-exception filter, the
// loader's crash callback, and the record taken from the exception.
#if defined(_WIN32)

#include <windows.h>


#include "core/host/crash.h"
#include "core/host/start_stop.h"

namespace ashen::internal {

namespace {


CrashRecord RecordOf(const EXCEPTION_RECORD& exception, const CONTEXT& context) {
    CrashRecord record;
    record.code = exception.ExceptionCode;
    record.address = reinterpret_cast<uintptr_t>(exception.ExceptionAddress);
    record.parameterCount = exception.NumberParameters;
    for (DWORD i = 0; i < 2 && i < exception.NumberParameters; ++i)
        record.parameters[i] = static_cast<uintptr_t>(exception.ExceptionInformation[i]);
#if defined(_WIN64)
    const DWORD64 registers[8] = {context.Rax, context.Rbx, context.Rcx, context.Rdx,
                                  context.Rsi, context.Rdi, context.Rbp, context.Rsp};
#else
    const DWORD registers[8] = {context.Eax, context.Ebx, context.Ecx, context.Edx,
                                context.Esi, context.Edi, context.Ebp, context.Esp};
#endif
    for (int i = 0; i < 8; ++i) record.registers[i] = static_cast<uintptr_t>(registers[i]);
    return record;
}

void Report(EXCEPTION_POINTERS* pointers) {
    if (!pointers || !pointers->ExceptionRecord || !pointers->ContextRecord) {
        ReportCrash(nullptr);
        return;
    }
    const CrashRecord record = RecordOf(*pointers->ExceptionRecord, *pointers->ContextRecord);
    ReportCrash(&record);
}


}  // namespace

ProcessFilter SetProcessFilter(ProcessFilter filter) {
    return reinterpret_cast<ProcessFilter>(
        SetUnhandledExceptionFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(filter)));
}

void CrashCallback(_EXCEPTION_POINTERS* pointers) { Report(pointers); }

#if defined(_WIN64)
long CrashFilter(_EXCEPTION_POINTERS* pointers) {
#else
long __stdcall CrashFilter(_EXCEPTION_POINTERS* pointers) {
#endif
    return FilterPass(pointers, &Report);
}

long detail::RunCrashFilter(const CrashRecord& record) {
    EXCEPTION_RECORD exception = {};
    exception.ExceptionCode = record.code;
    exception.ExceptionAddress = reinterpret_cast<PVOID>(record.address);
    exception.NumberParameters = record.parameterCount;
    for (DWORD i = 0; i < 2 && i < record.parameterCount; ++i)
        exception.ExceptionInformation[i] = static_cast<ULONG_PTR>(record.parameters[i]);
    CONTEXT context = {};
    const uintptr_t* r = record.registers;
#if defined(_WIN64)
    context.Rax = r[0], context.Rbx = r[1], context.Rcx = r[2], context.Rdx = r[3];
    context.Rsi = r[4], context.Rdi = r[5], context.Rbp = r[6], context.Rsp = r[7];
#else
    context.Eax = r[0], context.Ebx = r[1], context.Ecx = r[2], context.Edx = r[3];
    context.Esi = r[4], context.Edi = r[5], context.Ebp = r[6], context.Esp = r[7];
#endif
    EXCEPTION_POINTERS pointers = {&exception, &context};
    return CrashFilter(&pointers);
}

}  // namespace ashen::internal

#endif
