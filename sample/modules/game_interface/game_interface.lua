GameInterface = {}

function GameInterface.init()
  connect(g_app, 'onRun', GameInterface.onRun)
end

function GameInterface.terminate()
  disconnect(g_app, 'onRun', GameInterface.onRun)
end

function GameInterface.onRun()
  g_window.show()
  local size = g_window.getSize()
  g_logger.info(string.format('Sample: the window "%s" is shown, %dx%d', Client.title, size.width, size.height))
end
