#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

/// The table of UI style variables (name to text) that "$var-" values in QvML refer to. The UI manager
/// fills it from the styles it imports; QvML reads and the script value conversions look names up here.
class QvUIVariables
{
public:
    /// The text of the variable named by `text` (after "$var-" when it starts so, else the whole text).
    /// An unknown name gets an empty entry and gives the empty text.
    std::string getQvUIVar(const std::string& text);
    /// As getQvUIVar, but an unknown name gives `text` back unchanged and nothing is added.
    std::string getQvUIVarSafe(const std::string& text);

    void setQvUIVar(const std::string& name, const std::string& value);
    bool hasQvUIVar(const std::string& name) const;
    void clear();

    static constexpr std::string_view kPrefix = "$var-";

private:
    static std::string nameOf(const std::string& text);

    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::string> m_vars;
};

extern QvUIVariables g_qvUIVars;
