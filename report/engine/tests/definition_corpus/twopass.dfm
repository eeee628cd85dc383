object TwoPassForm: TReportForm
  object Lines: TADOTable
    ConnectionString = 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%FOLDER%;'
    TableName = 'lines'
  end
  object LinesSource: TDataSource
    DataSet = Lines
  end
  object Report: TVynReport
    Prompt = False
    SuppressStatus = True
    PixelsPerInch = 96
    object Page: TVynGrouppage
      TwoPass = True
      DataSource = LinesSource
      Head = ReportHeader
      PageHead = PageHeader
      Detail = Detail
      PageFoot = PageFooter
      Foot = ReportFooter
      BorderType = btSingle
      PageSetup.Size = zqCustom
      PageSetup.Height = 3
      PageSetup.Width = 5
      PageSetup.Destination = destFile
      object DetailLevel: TVynLevel
      end
      object Item: TVynDBVar
        DataSource = LinesSource
        DataField = 'item'
        UpdateLevel = DetailLevel
      end
      object ReportHeader: TVynBand
        Height = 0
        Visible = False
      end
      object PageHeader: TVynBand
        Height = 20
        object Heading: TVynTextLabel
          Left = 4
          Top = 2
          Width = 200
          Height = 17
          Caption = 'Items'
        end
      end
      object Detail: TVynBand
        Height = 18
        Updatelevel = DetailLevel
        object ItemLabel: TVynvarlabel
          Left = 20
          Top = 0
          Width = 200
          Height = 17
          Variable = Item
        end
      end
      object PageFooter: TVynBand
        Height = 20
        object PageOf: TVynTextLabel
          Left = 270
          Top = 2
          Width = 100
          Height = 17
          AlignHorizontal = laRight
          OnBeforePrint = PageOfTotal
        end
      end
      object ReportFooter: TVynBand
        Height = 20
      end
    end
  end
end
