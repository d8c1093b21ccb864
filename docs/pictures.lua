-- A picture of a window is drawn by brindale_pictures; where it has not been made (a build
-- without the windows), the help says so in words instead of showing an empty frame.
local folder = os.getenv("BRINDALE_MANUAL_ROOT") or "."

function Image(image)
  local file = io.open(folder .. "/" .. image.src, "r")
  if file then
    file:close()
    return nil
  end
  return pandoc.Emph({pandoc.Str("[Picture not made: " .. pandoc.utils.stringify(image.caption) ..
    ". This build has no windows to draw it from.]")})
end
