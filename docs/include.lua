-- A code block of class "include" stands for the Markdown files it lists, one per line, so
-- that the help and the man pages share their text.
function CodeBlock(block)
  if not block.classes:includes("include") then
    return nil
  end
  local blocks = {}
  for name in block.text:gmatch("[^\n]+") do
    local file = assert(io.open(name, "r"), "cannot open included file " .. name)
    local text = file:read("a")
    file:close()
    for _, b in ipairs(pandoc.read(text, "markdown").blocks) do
      table.insert(blocks, b)
    end
  end
  return blocks
end
