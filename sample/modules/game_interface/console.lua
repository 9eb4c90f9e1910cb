-- The console under the map: the server's messages and what creatures say, the last lines of them, and
-- a line to talk in (Enter says it). What is said, whispered or yelled also stands over the speaker on
-- the map.
Console = {}

Console.maxLines = 8
Console.lines = {}
-- The talk modes shown over the speaker, and their colour.
Console.spokenModes = {[MessageModes.Say] = true, [MessageModes.Whisper] = true, [MessageModes.Yell] = true}
Console.wordsColor = '#ffff00'

function Console.init()
  connect(g_game, 'onTextMessage', Console.onTextMessage)
  connect(g_game, 'onTalk', Console.onTalk)
end

function Console.terminate()
  disconnect(g_game, 'onTextMessage', Console.onTextMessage)
  disconnect(g_game, 'onTalk', Console.onTalk)
  Console.detach()
end

function Console.attach(view, talkLine)
  Console.view = view
  Console.talkLine = talkLine
  Console.refresh()
  talkLine.onKeyDown = function(self, keyCode, modifiers)
    if keyCode ~= Keys.Enter or modifiers ~= KeyModifiers.None then
      return false
    end
    local text = self:getText()
    if text ~= '' then
      g_game.talk(text)
      self:setText('')
    end
    return true
  end
end

function Console.detach()
  Console.view = nil
  Console.talkLine = nil
  Console.lines = {}
end

function Console.isTyping()
  return Console.talkLine ~= nil and Console.talkLine:isFocused()
end

function Console.add(text)
  table.insert(Console.lines, text)
  while #Console.lines > Console.maxLines do
    table.remove(Console.lines, 1)
  end
  Console.refresh()
  g_logger.info('Sample: the console shows "' .. text .. '"')
end

-- One label per line, from the top of the console down (its layout stacks them).
function Console.refresh()
  local view = Console.view
  if not view then
    return
  end
  view:destroyChildren()
  for _, text in ipairs(Console.lines) do
    g_ui.createWidget('SampleLabel', view):setText(text)
  end
end

function Console.onTextMessage(mode, text)
  Console.add(text)
end

function Console.onTalk(name, statementId, first, second, text1, text2, text3, mode, text, channelId, position)
  Console.add(name ~= '' and string.format('%s: %s', name, text) or text)
  if position and Console.spokenModes[mode] then
    Console.showOverSpeaker(name, mode, text, position)
  end
end

-- The words stand over the square the speaker said them on, for a time that grows with their length;
-- the map gathers the lines of one speaker there into one text.
function Console.showOverSpeaker(name, mode, text, position)
  local words = StaticText.create()
  words:setColor(Console.wordsColor)
  if words:addMessage(name, mode, text) then
    g_map.addThing(words, position, -1)
  end
end
