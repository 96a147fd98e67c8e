/*
 * Calls members of a COM object by name. create() turns the program identifier into a class and
 * starts it; each later call looks up the member's id, packs the arguments into VARIANTs, runs
 * Invoke and converts the answer back to Qt types. An object in the answer becomes a new wrapper
 * with its own reference. The calling thread must have COM initialised before create() and until
 * the last wrapper is gone.
 */
#include "OrbComDispatchObject.h"

#include <objbase.h>
#include <oleauto.h>

#include <vector>

namespace {

// Owns the BSTRs and VARIANTs of one call's arguments.
class ArgumentList
{
public:
    // Both vectors get their full size here and never grow, since by-reference slots point at
    // elements of m_strings.
    explicit ArgumentList(const QVariantList &arguments)
        : m_strings(arguments.size(), nullptr)
        , m_variants(arguments.size())
    {
        // IDispatch takes arguments last first.
        const int count = arguments.size();
        for (int i = 0; i < count; ++i) {
            const QVariant &argument = arguments.at(i);
            // With three arguments, i = 0 fills slot 2 and i = 2 fills slot 0.
            VARIANT &slot = m_variants[count - 1 - i];
            VariantInit(&slot);
            if (argument.type() == QVariant::Bool) {
                slot.vt = VT_BOOL;
                // VARIANT_TRUE is -1, so a C++ true cannot be stored as it is.
                slot.boolVal = argument.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
            } else if (argument.type() == QVariant::Int) {
                slot.vt = VT_I4;
                slot.lVal = argument.toInt();
            } else {
                // Text goes by reference, as Excel's Open and SaveAs take it.
                m_strings[i] = SysAllocString(reinterpret_cast<const OLECHAR *>(argument.toString().utf16()));
                slot.vt = VT_BSTR | VT_BYREF;
                slot.pbstrVal = &m_strings[i];
            }
        }
    }

    ~ArgumentList()
    {
        // The slots need no VariantClear: they hold plain values or pointers to these strings.
        // Entries for Bool and Int arguments stayed null.
        for (BSTR text : m_strings) {
            if (text)
                SysFreeString(text);
        }
    }

    VARIANT *data() { return m_variants.empty() ? nullptr : m_variants.data(); }
    UINT size() const { return UINT(m_variants.size()); }

private:
    std::vector<BSTR> m_strings;
    std::vector<VARIANT> m_variants;
};

QString comError(const char *what, HRESULT hr)
{
    // Gives, for example, "GetIDsOfNames failed (0x80020006)" for an unknown name; the cast makes
    // the negative HRESULT print as unsigned.
    return QStringLiteral("%1 failed (0x%2)").arg(QLatin1String(what)).arg(quint32(hr), 8, 16, QLatin1Char('0'));
}

} // namespace

OrbAutomationObjectPtr OrbComDispatchObject::create(const QString &progId)
{
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(progId.utf16()), &clsid)))
        return nullptr;
    IDispatch *dispatch = nullptr;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, IID_IDispatch,
                                        reinterpret_cast<void **>(&dispatch));
    if (FAILED(hr) || !dispatch)
        return nullptr;
    return std::make_shared<OrbComDispatchObject>(dispatch);
}

// Takes over the caller's reference without AddRef; the destructor gives it back.
OrbComDispatchObject::OrbComDispatchObject(IDispatch *dispatch)
    : m_dispatch(dispatch)
{
}

OrbComDispatchObject::~OrbComDispatchObject()
{
    if (m_dispatch)
        m_dispatch->Release();
}

bool OrbComDispatchObject::putProperty(const QString &member, const QVariant &value)
{
    return call(DISPATCH_PROPERTYPUT, member, QVariantList{value}, nullptr);
}

bool OrbComDispatchObject::invoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result)
{
    return call(DISPATCH_METHOD, member, arguments, result);
}

QString OrbComDispatchObject::errorText() const
{
    return m_error;
}

bool OrbComDispatchObject::call(WORD kind, const QString &member, const QVariantList &arguments,
                                OrbAutomationValue *result)
{
    m_error.clear();
    if (result)
        *result = OrbAutomationValue();
    if (!m_dispatch) {
        m_error = QStringLiteral("no object");
        return false;
    }
    std::wstring name(reinterpret_cast<const wchar_t *>(member.utf16()), size_t(member.size()));
    LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
    DISPID dispId = 0;
    HRESULT hr = m_dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispId);
    if (FAILED(hr)) {
        m_error = comError("GetIDsOfNames", hr);
        return false;
    }

    // Must outlive Invoke, because params only points into it.
    ArgumentList list(arguments);
    DISPPARAMS params = {list.data(), nullptr, list.size(), 0};
    // A property put has to pass its value as the named argument DISPID_PROPERTYPUT.
    DISPID namedPut = DISPID_PROPERTYPUT;
    if (kind == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &namedPut;
        params.cNamedArgs = 1;
    }
    VARIANT answer;
    VariantInit(&answer);
    EXCEPINFO exception = {};
    UINT badArgument = 0;
    hr = m_dispatch->Invoke(dispId, IID_NULL, LOCALE_USER_DEFAULT, kind, &params,
                            kind == DISPATCH_PROPERTYPUT ? nullptr : &answer, &exception, &badArgument);
    // The strings in EXCEPINFO belong to the caller, so each one is freed here, used or not.
    if (exception.bstrSource)
        SysFreeString(exception.bstrSource);
    if (exception.bstrDescription) {
        m_error = QString::fromWCharArray(exception.bstrDescription);
        SysFreeString(exception.bstrDescription);
    }
    if (exception.bstrHelpFile)
        SysFreeString(exception.bstrHelpFile);
    if (FAILED(hr)) {
        // The server's own description, when it gave one, takes precedence over the bare code.
        if (m_error.isEmpty())
            m_error = comError("Invoke", hr);
        VariantClear(&answer);
        return false;
    }
    // Other types, such as VT_R8, leave the result empty while the call still answers true.
    if (result) {
        if (answer.vt == VT_DISPATCH && answer.pdispVal) {
            // VariantClear below drops the answer's reference, so the wrapper needs one of its
            // own.
            answer.pdispVal->AddRef();
            result->object = std::make_shared<OrbComDispatchObject>(answer.pdispVal);
        } else if (answer.vt == VT_BSTR) {
            result->value = QString::fromWCharArray(answer.bstrVal);
        } else if (answer.vt == VT_BOOL) {
            result->value = answer.boolVal != VARIANT_FALSE;
        } else if (answer.vt == VT_I4) {
            result->value = int(answer.lVal);
        }
    }
    VariantClear(&answer);
    return true;
}
