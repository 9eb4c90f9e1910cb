Client = {}

Client.title = 'Velmora sample'

function Client.init()
  g_window.setTitle(Client.title)
  -- The world pane, and with it the whole loop, at most 60 times a second: an idle client then sleeps
  -- between frames whatever the display does.
  g_app.setBackgroundPaneMaxFps(60)
  g_logger.info(string.format('Sample: %s, %s build for %s on %s', g_app.getName(), g_app.getBuildType(),
                              g_app.getBuildArch(), g_app.getOs()))
  g_logger.info(string.format('Sample: drawing with %s (%s, %s)', g_graphics.getRenderer(), g_graphics.getVendor(),
                              g_graphics.getVersion()))
  connect(g_app, 'onClose', Client.onClose)
  Client.showWindow()
end

function Client.terminate()
  disconnect(g_app, 'onClose', Client.onClose)
  if Client.window then
    Client.window:destroy()
    Client.window = nil
  end
end

-- A window made from sample_window.qvui with the styles of client_styles: a framed picture, an icon,
-- a marked-up title and a button, drawn in the sample's font.
function Client.showWindow()
  g_fonts.importFont('/ui/sample')
  g_fonts.setDefaultFont('sample')
  Client.window = g_ui.displayUI('sample_window.qvui')
  Client.window:getChildById('sampleButton').onClick = function()
    g_logger.info('Sample: the button was clicked')
  end
end

-- The window's close button (and SIGINT or SIGTERM) ends the program. A real client would ask first
-- while a game is running; returning true tells the engine that the close was handled.
function Client.onClose()
  g_logger.info('Sample: the window was closed, goodbye')
  g_app.exit()
  return true
end
