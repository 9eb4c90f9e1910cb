-- The container window: what an opened container (the chest, a bag) holds, one UIItem per slot. The
-- sample shows one container at a time; its x button closes it.
Containers = {}

function Containers.init()
  Container.onOpen = Containers.onOpen
  Container.onClose = Containers.onClose
  Container.onAddItem = Containers.refresh
  Container.onRemoveItem = Containers.refresh
  Container.onUpdateItem = Containers.refresh
end

function Containers.terminate()
  Container.onOpen = nil
  Container.onClose = nil
  Container.onAddItem = nil
  Container.onRemoveItem = nil
  Container.onUpdateItem = nil
  Containers.detach()
end

function Containers.attach(window)
  Containers.window = window
  window:getChildById('containerClose').onClick = function()
    if Containers.shown then
      g_game.close(Containers.shown)
    end
  end
end

function Containers.detach()
  Containers.window = nil
  Containers.shown = nil
end

function Containers.onOpen(container)
  local window = Containers.window
  if not window then
    return
  end
  Containers.shown = container
  window:setText(container:getName())
  Containers.refresh(container)
  window:show()
  window:raise()
  g_logger.info(string.format('Sample: the container "%s" is open with %d items', container:getName(),
                              container:getItemsCount()))
end

function Containers.onClose(container)
  if Containers.window and Containers.shown == container then
    Containers.window:hide()
    Containers.shown = nil
    g_logger.info(string.format('Sample: the container "%s" is closed', container:getName()))
  end
end

-- Shows the container's items again, one slot each; the grid lays them out five to a row.
function Containers.refresh(container)
  if not Containers.window or Containers.shown ~= container then
    return
  end
  local grid = Containers.window:getChildById('containerItems')
  grid:destroyChildren()
  for _, item in ipairs(container:getItems()) do
    g_ui.createWidget('SampleSlot', grid):setItem(item)
  end
end
