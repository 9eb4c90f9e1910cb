-- The sample's core library: small helpers that the other modules share.

-- Adds a handler to an event of an engine object, such as g_app.onClose. Several modules may listen
-- to one event: the engine calls the handlers in turn until one of them returns true.
function connect(object, event, handler)
  local current = object[event]
  if current == nil then
    object[event] = { handler }
  elseif type(current) == 'function' then
    object[event] = { current, handler }
  else
    table.insert(current, handler)
  end
end

-- Removes a handler that connect added.
function disconnect(object, event, handler)
  local current = object[event]
  if type(current) ~= 'table' then
    return
  end
  for i, h in ipairs(current) do
    if h == handler then
      table.remove(current, i)
      return
    end
  end
end
