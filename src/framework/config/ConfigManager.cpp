/*
 * Owns the settings config and a list of other open configs, looked up by file name so that
 * loading a name twice gives the same object. The settings live outside that list, and so get()
 * and unload() do not reach them. Configs are shared pointers: one that is dropped here lives on
 * with its holders, but unbound and without a document.
 */
#include "framework/config/ConfigManager.h"

#include "framework/core/Logger.h"
#include "framework/resources/ResourceManager.h"

#include <algorithm>

ConfigManager g_configs;

namespace {
constexpr const char* kMissingName = "Must provide a configuration file to load.";
}

void ConfigManager::init()
{
    m_settings = std::make_shared<Config>();
}

void ConfigManager::terminate()
{
    if (m_settings) {
        // Must come before unload(), which clears the name and the document that save() needs.
        m_settings->save();
        m_settings->unload();
        m_settings = nullptr;
    }
    for (const ConfigPtr& config : m_configs)
        config->unload();
    m_configs.clear();
}

ConfigPtr ConfigManager::loadSettings(const std::string& file)
{
    if (file.empty()) {
        g_logger.error(kMissingName);
        return nullptr;
    }
    // Makes the settings on demand when init() has not run or terminate() has already dropped
    // them.
    if (!m_settings)
        init();
    return m_settings->load(file) ? m_settings : nullptr;
}

ConfigPtr ConfigManager::get(const std::string& file)
{
    const auto it = std::find_if(m_configs.begin(), m_configs.end(),
                                 [&](const ConfigPtr& config) { return config->getFileName() == file; });
    return it != m_configs.end() ? *it : nullptr;
}

ConfigPtr ConfigManager::load(const std::string& file)
{
    if (file.empty()) {
        g_logger.error(kMissingName);
        return nullptr;
    }
    if (ConfigPtr config = get(file))
        return config;
    auto config = std::make_shared<Config>();
    // A config that fails to load is never listed, so the next call tries the file again.
    if (!config->load(file))
        return nullptr;
    m_configs.push_back(config);
    return config;
}

ConfigPtr ConfigManager::create(const std::string& file)
{
    if (ConfigPtr config = load(file))
        return config;
    auto config = std::make_shared<Config>();
    // Called for its binding: even when it returns false the config has its file name, and save()
    // can then write the empty document.
    config->load(file);
    config->save();
    m_configs.push_back(config);
    return config;
}

bool ConfigManager::unload(const std::string& file)
{
    const ConfigPtr config = get(file);
    if (!config)
        return false;
    // Unbinding first means that scripts still holding the config can no longer save it.
    config->unload();
    std::erase(m_configs, config);
    return true;
}

bool ConfigManager::isValid(const std::string& file)
{
    if (!g_resources.fileExists(file))
        return false;
    try {
        // The parsed document is discarded; only whether parsing throws matters.
        QvMLDocument::parse(file);
        return true;
    } catch (const std::exception& e) {
        g_logger.warning("Configuration file '{}' is not valid: {}", file, e.what());
        return false;
    }
}
