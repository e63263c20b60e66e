return function()
  DoMainWindow("find/study/study.lua")
end
