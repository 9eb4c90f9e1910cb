#pragma once

#include "framework/config/Config.h"

#include <string>
#include <vector>

/// The settings config and the other configs scripts open (`g_configs`). Only the settings are saved
/// at shut-down; the others are saved when their owners ask.
class ConfigManager
{
public:
    /// Makes the settings config, unbound and empty.
    void init();
    /// Saves and drops the settings, then drops every other config unsaved.
    void terminate();

    /// The settings config when `file` reads, empty otherwise (the settings stay bound to `file`, so
    /// the save at shut-down writes it).
    ConfigPtr loadSettings(const std::string& file);
    const ConfigPtr& getSettings() const { return m_settings; }

    /// An open config bound to exactly this name; never the settings.
    ConfigPtr get(const std::string& file);
    /// The open config of that name, or a newly read one; empty when the file is missing or damaged.
    ConfigPtr load(const std::string& file);
    /// As load, but a file that cannot be read is (re)created empty.
    ConfigPtr create(const std::string& file);
    /// Drops an open config without saving it.
    bool unload(const std::string& file);
    /// Whether the file exists and parses; nothing is kept, logged or moved.
    bool isValid(const std::string& file);

private:
    ConfigPtr m_settings;
    std::vector<ConfigPtr> m_configs;
};

extern ConfigManager g_configs;
