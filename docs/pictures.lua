-- A picture of a window is made by the window tests; where it has not been made, the help
-- says so in words instead of showing an empty frame.
local folder = os.getenv("BRINDALE_MANUAL_ROOT") or "."

function Image(image)
  local file = io.open(folder .. "/" .. image.src, "r")
  if file then
    file:close()
    return nil
  end
  return pandoc.Emph({pandoc.Str("[Picture not made: " .. pandoc.utils.stringify(image.caption) ..
    ". The window tests draw it with the manual_pictures build target.]")})
end
