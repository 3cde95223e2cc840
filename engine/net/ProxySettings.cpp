/*
 * Copies the enabled parts of the stored proxy options into the record a connection takes; the
 * full mapping starts from the HTTP one and adds FTP.
 */
#include "engine/net/ProxySettings.h"

#include "store/Settings.h"

PROXY_SETTINGS HttpProxySettingsFrom(const PROXY_OPTIONS &options)
{
    PROXY_SETTINGS proxy;
    if (options.HttpEnabled) {
        proxy.HttpEnabled = 1;
        proxy.HttpProxy = options.HttpProxy;
        proxy.HttpPort = options.HttpPort;
        proxy.HttpLogin = options.HttpLogin;
        proxy.HttpUsername = options.HttpUsername;
        proxy.HttpPassword = options.HttpPassword;
    }
    return proxy;
}

PROXY_SETTINGS ProxySettingsFrom(const PROXY_OPTIONS &options)
{
    PROXY_SETTINGS proxy = HttpProxySettingsFrom(options);
    if (options.FtpEnabled) {
        // 1 gives OPEN and 2 gives SITE; any other stored number, 0 or 7 for instance, falls back
        // to USER.
        proxy.FtpType = options.FtpType == 1 ? FTP_PROXY_OPEN
            : options.FtpType == 2           ? FTP_PROXY_SITE
                                             : FTP_PROXY_USER;
        proxy.FtpProxy = options.FtpProxy;
        proxy.FtpPort = options.FtpPort;
        proxy.FtpLogin = options.FtpLogin;
        proxy.FtpUsername = options.FtpUsername;
        proxy.FtpPassword = options.FtpPassword;
    }
    // Outside the condition because passive mode also matters to connections without an FTP proxy.
    proxy.PasvMode = options.PasvMode;
    return proxy;
}
