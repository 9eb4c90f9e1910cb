/*
 * Guards one map of names to texts with a mutex and returns copies, so a result stays valid after
 * the lock is gone. Only the two getters strip "$var-"; setQvUIVar() and hasQvUIVar() use the name
 * exactly as given.
 */
#include "framework/markup/QvUIVariables.h"

QvUIVariables g_qvUIVars;

std::string QvUIVariables::nameOf(const std::string& text)
{
    return text.starts_with(kPrefix) ? text.substr(kPrefix.size()) : text;
}

std::string QvUIVariables::getQvUIVar(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    // operator[] inserts an unknown name, so hasQvUIVar() is true for it until clear().
    return m_vars[nameOf(text)];
}

std::string QvUIVariables::getQvUIVarSafe(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_vars.find(nameOf(text));
    return it != m_vars.end() ? it->second : text;
}

void QvUIVariables::setQvUIVar(const std::string& name, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_vars[name] = value;
}

bool QvUIVariables::hasQvUIVar(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    return m_vars.contains(name);
}

void QvUIVariables::clear()
{
    std::lock_guard lock(m_mutex);
    m_vars.clear();
}
